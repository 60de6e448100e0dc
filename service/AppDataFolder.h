#pragma once

#include <juce_core/juce_core.h>

/** The program's data folder (roaming application data, then "Zentrova"), created owner-only on
    first use. */
juce::File getAppDataFolder();

/** Restricts a file or folder to its owner (0600 for files, 0700 for folders). */
bool makeOwnerOnly (const juce::File& fileOrFolder);
