#include "platform/ProcFsProcessFinder.h"

#include "platform/Utf8Text.h"

#include <climits>
#include <unistd.h>

namespace
{
constexpr const char* processNameFile = "comm";
constexpr const char* programLink = "exe";

bool isProcessId (const juce::String& name)
{
    return name.isNotEmpty() && name.containsOnly ("0123456789");
}

/** Reading the link needs the same right as reading the process's memory. */
bool canReadProgramPath (const juce::File& processEntry)
{
    char buffer[PATH_MAX];
    const auto path = processEntry.getChildFile (programLink).getFullPathName();
    return readlink (path.toRawUTF8(), buffer, sizeof (buffer)) > 0;
}
}

ProcFsProcessFinder::ProcFsProcessFinder (const juce::File& folder) : processFolder (folder)
{
}

juce::String ProcFsProcessFinder::readInspectableName (const juce::File& processEntry)
{
    if (! canReadProgramPath (processEntry))
        return {};

    // Any process names itself as it likes: the name is outside bytes, and the file reports no
    // size, so it is read as a stream.
    juce::FileInputStream input (processEntry.getChildFile (processNameFile));
    juce::MemoryBlock bytes;

    if (input.openedOk())
        input.readIntoMemoryBlock (bytes);

    return Utf8Text::decode (bytes.getData(), bytes.getSize()).trimEnd();
}

bool ProcFsProcessFinder::isProcessRunning (const juce::String& nameContains) const
{
    for (const auto& entry : juce::RangedDirectoryIterator (processFolder, false, "*", juce::File::findDirectories))
    {
        const auto& folder = entry.getFile();

        if (! isProcessId (folder.getFileName()))
            continue;

        const auto name = readInspectableName (folder);

        if (name.isNotEmpty() && (nameContains.isEmpty() || name.containsIgnoreCase (nameContains)))
            return true;
    }

    return false;
}
