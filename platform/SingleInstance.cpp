#include "platform/SingleInstance.h"

#include "platform/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int listenBacklog = 8;
constexpr int handOverAttempts = 50;
constexpr int handOverRetryMs = 100;
constexpr int replyWaitMs = 10000;
constexpr uint32_t maxCommandLineBytes = 64 * 1024;
constexpr char acknowledgement = 1;

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    address = {};
    address.sun_family = AF_UNIX;

    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::send (fd, bytes, size, MSG_NOSIGNAL);

        if (written <= 0)
            return false;

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

bool waitReadable (int fd, int timeoutMs)
{
    pollfd entry { fd, POLLIN, 0 };
    return ::poll (&entry, 1, timeoutMs) > 0;
}

bool readAll (int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*> (data);

    while (size > 0)
    {
        if (! waitReadable (fd, replyWaitMs))
            return false;

        const auto got = ::recv (fd, bytes, size, 0);

        if (got <= 0)
            return false;

        bytes += got;
        size -= (size_t) got;
    }

    return true;
}
}

SingleInstance::SingleInstance (const juce::File& folder, const juce::String& name)
    : lockFile (folder.getChildFile (name + ".lock")),
      socketFile (folder.getChildFile (name + ".sock"))
{
}

SingleInstance::~SingleInstance()
{
    alive->store (false);

    if (listener.joinable())
    {
        const char stop = 0;
        [[maybe_unused]] const auto ignored = ::write (wakeFds[1], &stop, 1);
        listener.join();
    }

    for (auto fd : { wakeFds[0], wakeFds[1] })
        if (fd >= 0)
            ::close (fd);

    if (listenFd >= 0)
    {
        ::close (listenFd);
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    if (lockFd >= 0)
        ::close (lockFd);
}

SingleInstance::Role SingleInstance::start (const juce::String& commandLine)
{
    for (int attempt = 0; attempt < handOverAttempts; ++attempt)
    {
        if (tryLock())
        {
            listen();
            return Role::primary;
        }

        // The holder of the lock may not be listening yet: it took the lock a moment ago.
        if (handOver (commandLine))
            return Role::handedOver;

        juce::Thread::sleep (handOverRetryMs);
    }

    // A holder that never listens (its socket could not be made) cannot be told anything; this
    // start is then the one the user sees.
    return Role::primary;
}

bool SingleInstance::tryLock()
{
    lockFd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);

    if (lockFd < 0)
        return false;

    if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;

    ::close (lockFd);
    lockFd = -1;
    return false;
}

bool SingleInstance::listen()
{
    sockaddr_un address;

    if (! makeAddress (socketFile, address))
        return false;

    // Whatever lies at the socket's path is left from an instance that died: we hold the lock.
    ::unlink (address.sun_path);
    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    const auto previousMask = ::umask (S_IRWXG | S_IRWXO);
    const bool bound = listenFd >= 0
                    && ::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                    && ::listen (listenFd, listenBacklog) == 0;
    ::umask (previousMask);

    if (! bound && listenFd >= 0)
    {
        ::close (listenFd);
        listenFd = -1;
    }

    return bound;
}

bool SingleInstance::handOver (const juce::String& commandLine)
{
    sockaddr_un address;

    if (! makeAddress (socketFile, address))
        return false;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    bool delivered = false;

    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
    {
        const auto text = commandLine.toStdString();
        const auto length = (uint32_t) juce::jmin ((size_t) maxCommandLineBytes, text.size());
        char reply = 0;
        delivered = writeAll (fd, &length, sizeof (length)) && writeAll (fd, text.data(), length)
                 && readAll (fd, &reply, 1) && reply == acknowledgement;
    }

    ::close (fd);
    return delivered;
}

void SingleInstance::setHandler (CommandLineHandler newHandler)
{
    jassert (! listener.joinable());
    handler = std::move (newHandler);

    if (listenFd < 0 || ::pipe2 (wakeFds, O_CLOEXEC) != 0)
        return;

    listener = std::thread ([this] { serve(); });
}

void SingleInstance::serve()
{
    for (;;)
    {
        pollfd entries[] = { { listenFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };

        if (::poll (entries, 2, -1) < 0 && errno != EINTR)
            return;

        if (entries[1].revents != 0)
            return;

        if ((entries[0].revents & POLLIN) == 0)
            continue;

        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection >= 0)
        {
            receiveFrom (connection);
            ::close (connection);
        }
    }
}

void SingleInstance::receiveFrom (int connection)
{
    uint32_t length = 0;

    if (! readAll (connection, &length, sizeof (length)) || length > maxCommandLineBytes)
        return;

    // One byte more than the text, so that an empty line still has a buffer to point at.
    std::vector<char> text (length + 1, 0);

    if (! readAll (connection, text.data(), length))
        return;

    // The socket is owner-only, but the bytes still come from outside this process: only valid
    // UTF-8 without a zero byte becomes a text.
    if (! Utf8Text::isWellFormed (text.data(), length))
        return;

    writeAll (connection, &acknowledgement, 1);

    auto commandLine = juce::String::fromUTF8 (text.data(), (int) length);
    juce::MessageManager::callAsync ([this, guard = alive, commandLine]
                                     {
                                         if (guard->load() && handler)
                                             handler (commandLine);
                                     });
}
