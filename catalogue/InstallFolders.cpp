/*
 * Builds the folders that content is installed into and finds entries of an unpacked download.
 * Both finders share firstListed, which returns the first entry the directory iterator yields, in
 * whatever order the system lists them.
 */
#include "catalogue/InstallFolders.h"

#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"

namespace
{
constexpr const char* wireFolderName = "Resolume Wire";
constexpr const char* patchesFolderName = "Patches";
constexpr const char* managedFolderName = "Zentrova";

// Gives an empty File when nothing of the requested kind is listed, so callers must check for it
// before use.
juce::File firstListed (const juce::File& folder, int whatToFind)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", whatToFind))
        if (entry.getFile() != juce::File())
            return entry.getFile();

    return {};
}
}

juce::File getWirePatchFolder()
{
    return SpecialFolders::getCommonDocumentsFolder()
        .getChildFile (wireFolderName)
        .getChildFile (patchesFolderName)
        .getChildFile (managedFolderName);
}

juce::File getPluginFolder (const juce::String& deploymentTarget)
{
    return getAppDataFolder().getChildFile (deploymentTarget);
}

juce::File findExtractedDownload (const juce::File& folder)
{
    // Hidden entries are skipped here, so a hidden file left beside the unpacked content is not
    // taken for the download; findFirstFile does not skip hidden files.
    return firstListed (folder, juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}

juce::File findFirstFile (const juce::File& folder)
{
    return firstListed (folder, juce::File::findFiles);
}
