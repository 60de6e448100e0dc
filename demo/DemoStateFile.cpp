#include "demo/DemoStateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t ownerOnlyFile = 0600;
constexpr mode_t ownerOnlyFolder = 0700;
constexpr const char* temporarySuffix = ".tmp";
constexpr const char* asideSuffix = ".unreadable";

juce::String systemError (const juce::String& what)
{
    return what + ": " + juce::String (std::strerror (errno));
}

/** Writes every byte, retrying short writes. */
bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}
}

DemoStateFile::DemoStateFile (juce::File stateFile)
    : file (std::move (stateFile))
{
}

DemoStateFile::Loaded DemoStateFile::load() const
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes)
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return { {}, true };

    juce::var state;
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()), state);

    if (parsed.failed() || ! state.isObject())
        return { {}, true };

    return { state, false };
}

juce::String DemoStateFile::save (const juce::var& state) const
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), ownerOnlyFolder) != 0))
        return systemError ("cannot make the folder " + folder.getFullPathName());

    const auto text = juce::JSON::toString (state).toStdString();
    const auto temporary = file.getSiblingFile (file.getFileName() + temporarySuffix).getFullPathName();
    const auto descriptor = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnlyFile);

    if (descriptor < 0)
        return systemError ("cannot write " + temporary);

    // A temporary file left by an earlier run keeps its mode through O_CREAT: make it owner-only.
    const auto written = ::fchmod (descriptor, ownerOnlyFile) == 0 && writeAll (descriptor, text.data(), text.size())
                         && ::fsync (descriptor) == 0;
    const auto error = written ? juce::String() : systemError ("cannot write " + temporary);
    ::close (descriptor);

    if (error.isNotEmpty())
    {
        ::unlink (temporary.toRawUTF8());
        return error;
    }

    if (std::rename (temporary.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return systemError ("cannot replace " + file.getFullPathName());

    return {};
}

juce::File DemoStateFile::setAside() const
{
    const auto aside = file.getSiblingFile (file.getFileName() + asideSuffix);
    std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8());
    return aside;
}
