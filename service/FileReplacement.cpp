#include "service/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* temporarySuffix = ".tmp";
// Some of the files we replace hold tokens or password hashes; none is meant for other users.
constexpr mode_t ownerOnlyFile = 0600;

bool writeAll (int descriptor, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto count = ::write (descriptor, data, numBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return false;

        data += count;
        numBytes -= (size_t) count;
    }

    return true;
}
}

FileReplacement::FileReplacement (const juce::File& targetFile)
    : target (targetFile), temporary (temporaryFileFor (targetFile))
{
}

FileReplacement::~FileReplacement()
{
    if (created && ! committed)
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

juce::File FileReplacement::temporaryFileFor (const juce::File& targetFile)
{
    return targetFile.getSiblingFile (targetFile.getFileName() + temporarySuffix);
}

bool FileReplacement::write (const void* data, size_t numBytes)
{
    const auto path = temporary.getFullPathName();

    // Whatever lies at the temporary path is stale, left by an interrupted earlier write, or was
    // put there to be written through (a link): it goes, and the file is made anew there or not
    // at all.
    if (::unlink (path.toRawUTF8()) != 0 && errno != ENOENT)
        return false;

    const auto descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnlyFile);

    if (descriptor < 0)
        return false;

    created = true;
    const auto synced = writeAll (descriptor, static_cast<const char*> (data), numBytes) && ::fsync (descriptor) == 0;
    written = ::close (descriptor) == 0 && synced;
    return written;
}

bool FileReplacement::commit()
{
    if (! written || committed)
        return committed;

    committed = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    return committed;
}

bool FileReplacement::replace (const juce::File& targetFile, const void* data, size_t numBytes)
{
    FileReplacement replacement (targetFile);
    return replacement.write (data, numBytes) && replacement.commit();
}
