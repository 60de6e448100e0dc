/*
 * Maps each folder onto the framework's special locations; common documents are the user's own
 * Documents folder.
 */
#include "platform/SpecialFolders.h"

juce::File SpecialFolders::getRoamingAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File SpecialFolders::getDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File SpecialFolders::getCommonDocumentsFolder()
{
    return getDocumentsFolder();
}
