#pragma once

#include <juce_core/juce_core.h>

/** The user folders that the Windows client takes from the shell. */
class SpecialFolders
{
public:
    /** Where roaming application data lives (~/.config). */
    static juce::File getRoamingAppDataFolder();

    /** The user's Documents folder. */
    static juce::File getDocumentsFolder();

    /** The folder shared by all users' documents. Here it is the user's Documents folder: the system
        folder the framework would give is read-only. */
    static juce::File getCommonDocumentsFolder();
};
