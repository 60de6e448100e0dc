#include "demo/DemoStateFile.h"

#include "service/FileReplacement.h"
#include "service/JsonReader.h"
#include "service/UnreadableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t ownerOnlyFolder = 0700;

constexpr size_t readBufferSize = 65536;

juce::String systemError (const juce::String& what)
{
    return what + ": " + juce::String (std::strerror (errno));
}

bool readAll (int descriptor, juce::MemoryBlock& bytes)
{
    char buffer[readBufferSize];

    for (;;)
    {
        const auto count = ::read (descriptor, buffer, sizeof (buffer));

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return count == 0;

        bytes.append (buffer, (size_t) count);
    }
}

/** Reads the file when a regular file lies at its path. Nothing else there is opened: a link is
    not followed, and a named pipe or a device would have the store wait for data that may never
    come. */
DemoStateFile::Found readRegularFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    using Found = DemoStateFile::Found;
    const auto& path = file.getFullPathName();
    struct stat info {};

    // None there, or none that can be looked at: then saving says what is wrong.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return Found::nothing;

    if (! S_ISREG (info.st_mode))
        return Found::notAFile;

    // Another file may have taken its place since: still no link is followed and no pipe waited on.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return errno == ELOOP ? Found::notAFile : Found::unreadable;

    auto found = ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) ? Found::state : Found::notAFile;

    if (found == Found::state && ! readAll (descriptor, bytes))
        found = Found::unreadable;

    ::close (descriptor);
    return found;
}
}

DemoStateFile::DemoStateFile (juce::File stateFile)
    : file (std::move (stateFile))
{
}

DemoStateFile::Loaded DemoStateFile::load() const
{
    juce::MemoryBlock bytes;
    const auto found = readRegularFile (file, bytes);

    if (found != Found::state)
        return { found, {} };

    const auto* data = static_cast<const char*> (bytes.getData());

    if (! juce::CharPointer_UTF8::isValidString (data, (int) bytes.getSize()))
        return { Found::unreadable, {} };

    juce::var state;
    const auto parsed = JsonReader::parse (juce::String::fromUTF8 (data, (int) bytes.getSize()), state);

    if (parsed.failed() || ! state.isObject())
        return { Found::unreadable, {} };

    return { Found::state, state };
}

juce::String DemoStateFile::save (const juce::var& state) const
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), ownerOnlyFolder) != 0))
        return systemError ("cannot make the folder " + folder.getFullPathName());

    const auto text = juce::JSON::toString (state).toStdString();
    FileReplacement replacement (file);

    if (! replacement.write (text.data(), text.size()))
        return systemError ("cannot write " + replacement.getTemporaryFile().getFullPathName());

    if (! replacement.commit())
        return systemError ("cannot replace " + file.getFullPathName());

    return {};
}

juce::File DemoStateFile::setAside() const
{
    return UnreadableFile::setAside (file);
}
