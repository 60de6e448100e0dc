/*
 * Finds the data folder under the roaming application folder, making it on first use, and
 * restricts files or folders to their owner with chmod.
 */
#include "service/AppDataFolder.h"

#include "platform/SpecialFolders.h"

#include <sys/stat.h>

namespace
{
constexpr const char* productFolderName = "Zentrova";
constexpr mode_t ownerOnlyFolder = 0700;
constexpr mode_t ownerOnlyFile = 0600;
}

bool makeOwnerOnly (const juce::File& fileOrFolder)
{
    const auto mode = fileOrFolder.isDirectory() ? ownerOnlyFolder : ownerOnlyFile;
    return chmod (fileOrFolder.getFullPathName().toRawUTF8(), mode) == 0;
}

juce::File getAppDataFolder()
{
    auto folder = SpecialFolders::getRoamingAppDataFolder().getChildFile (productFolderName);

    // Only a folder made here is restricted; an existing one keeps its mode.
    if (! folder.isDirectory())
    {
        folder.createDirectory();
        makeOwnerOnly (folder);
    }

    return folder;
}
