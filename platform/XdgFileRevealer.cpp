/*
 * Opens the folder itself, or a file's parent folder, by handing its full path to the launcher.
 */
#include "platform/XdgFileRevealer.h"

XdgFileRevealer::XdgFileRevealer (const juce::String& opener) : launcher (opener)
{
}

bool XdgFileRevealer::reveal (const juce::File& fileOrFolder)
{
    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
    return launcher.launch (folder.getFullPathName());
}
