#include "service/UnreadableFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int firstCopy = 1;

/** Renames in one step that fails with EEXIST when the new name is taken, whatever lies there. */
bool moveWithoutReplacing (const char* from, const char* to)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system that cannot rename so: a new hard link fails on a taken name just the same, and
    // links a link itself, not what it points to.
    return ::link (from, to) == 0 && ::unlink (from) == 0;
}
}

juce::File UnreadableFile::getCopy (const juce::File& file, int number)
{
    const auto name = file.getFileName() + suffix;
    return file.getSiblingFile (number <= firstCopy ? name : name + "-" + juce::String (number));
}

juce::File UnreadableFile::setAside (const juce::File& file)
{
    const auto from = file.getFullPathName();

    for (int number = firstCopy;; ++number)
    {
        const auto copy = getCopy (file, number);

        if (moveWithoutReplacing (from.toRawUTF8(), copy.getFullPathName().toRawUTF8()))
            return copy;

        if (errno != EEXIST)
            return {};
    }
}
