#pragma once

#include <juce_core/juce_core.h>

/** The shared folder of the Wire host's patches that this program manages: the all-users documents
    folder, then "Resolume Wire", "Patches" and "Zentrova". */
juce::File getWirePatchFolder();

/** The program's plug-in folder for a deployment target: the data folder's child of that name. The
    host scans it once configured; plug-in bundles are placed in it. */
juce::File getPluginFolder (const juce::String& deploymentTarget);

/** The first entry, file or folder, that the folder lists, hidden ones skipped; an empty file when
    there is none. */
juce::File findExtractedDownload (const juce::File& folder);

/** The first plain file that the folder lists; an empty file when there is none. */
juce::File findFirstFile (const juce::File& folder);
