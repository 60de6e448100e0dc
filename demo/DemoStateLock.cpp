#include "demo/DemoStateLock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t ownerOnlyFile = 0600;
constexpr mode_t ownerOnlyFolder = 0700;
constexpr const char* lockSuffix = ".lock";
constexpr const char* originPrefix = "http://127.0.0.1:";
constexpr int maxPortDigits = 5;
/** More than any origin the holder writes, so that a longer text reads as none. */
constexpr size_t originReadSize = 64;

juce::String systemError (const juce::String& what, const juce::File& file)
{
    return what + ": " + juce::String (std::strerror (errno)) + ": " + file.getFullPathName();
}

/** Only what a demo store writes counts: whatever else lies in the file is nobody's origin. Checked
    as bytes, before anything reads them as text. */
bool isStoreOrigin (const std::string& text)
{
    const std::string prefix (originPrefix);

    if (text.compare (0, prefix.size(), prefix) != 0)
        return false;

    const auto port = text.substr (prefix.size());
    return ! port.empty() && port.size() <= maxPortDigits && port.find_first_not_of ("0123456789") == std::string::npos;
}
}

DemoStateLock::DemoStateLock (const juce::File& stateFile)
    : file (stateFile.getSiblingFile (stateFile.getFileName() + lockSuffix))
{
}

DemoStateLock::~DemoStateLock()
{
    if (fd >= 0)
        ::close (fd);
}

DemoStateLock::Result DemoStateLock::take()
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), ownerOnlyFolder) != 0))
    {
        error = systemError ("the state's folder cannot be made", folder);
        return Result::failed;
    }

    // Not through a link, and only a plain file: anything else placed there is no lock of ours.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, ownerOnlyFile);

    if (fd < 0)
    {
        error = systemError ("the state's lock cannot be made", file);
        return Result::failed;
    }

    struct stat status {};

    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        error = "the state's lock is no plain file: " + file.getFullPathName();
        return Result::failed;
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        return Result::taken;

    if (errno == EWOULDBLOCK)
        return Result::held;

    error = systemError ("the state's lock cannot be taken", file);
    return Result::failed;
}

bool DemoStateLock::announce (const juce::String& origin)
{
    const auto text = origin.toStdString();
    return ::ftruncate (fd, 0) == 0 && ::pwrite (fd, text.data(), text.size(), 0) == (ssize_t) text.size();
}

juce::String DemoStateLock::readHolderOrigin() const
{
    char bytes[originReadSize] {};
    const auto got = fd >= 0 ? ::pread (fd, bytes, sizeof (bytes), 0) : -1;

    if (got <= 0 || (size_t) got >= sizeof (bytes))
        return {};

    const std::string text (bytes, (size_t) got);
    return isStoreOrigin (text) ? juce::String (text) : juce::String();
}
