/*
 * Decides whether this start runs as the only instance or passes its command line to the one that
 * does. start loops until its deadline: it tries an exclusive non-blocking flock on the lock file;
 * taking it makes this start primary and opens the socket served by a CommandLineListener, while a
 * lock held elsewhere leads to sending a length-prefixed message and waiting for a one-byte
 * acknowledgement. The descriptor of a taken lock stays open until destruction, which keeps the
 * lock.
 */
#include "platform/SingleInstance.h"

#include "platform/SystemError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int handOverRetryMs = 100;
// UTF-8 continuation bytes have the form 10xxxxxx: masking the top two bits and comparing with 10
// finds them.
constexpr unsigned char continuationMask = 0xc0;
constexpr unsigned char continuationBits = 0x80;

/** The line's UTF-8 bytes, cut to what one message carries without splitting a character. */
std::string cutAtCharacter (const juce::String& commandLine)
{
    auto text = commandLine.toStdString();

    if (text.size() <= CommandLineListener::maxCommandLineBytes)
        return text;

    auto end = (size_t) CommandLineListener::maxCommandLineBytes;

    // Example: a 3-byte character spanning limit-1 to limit+1 makes text[limit] a continuation
    // byte, so end moves back to limit-1, its lead byte, and the whole character is dropped.
    while (end > 0 && ((unsigned char) text[end] & continuationMask) == continuationBits)
        --end;

    text.resize (end);
    return text;
}

std::string makeMessage (const juce::String& commandLine)
{
    const auto text = cutAtCharacter (commandLine);
    const auto length = (uint32_t) text.size();
    // The length goes first as 4 raw bytes in this machine's byte order, followed by the text.
    return std::string (reinterpret_cast<const char*> (&length), sizeof (length)) + text;
}

/** False when the deadline passed first. */
bool waitFor (int fd, short events, const Deadline& deadline)
{
    for (;;)
    {
        pollfd entry { fd, events, 0 };
        // The remaining time is taken anew on each pass, so a signal that interrupts poll does not
        // stretch the deadline.
        const auto ready = ::poll (&entry, 1, deadline.getRemainingMs());

        if (ready > 0)
            return true;

        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll (int fd, const std::string& bytes, const Deadline& deadline)
{
    for (size_t sent = 0; sent < bytes.size();)
    {
        if (! waitFor (fd, POLLOUT, deadline))
            return false;

        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process; partial writes loop.
        const auto written = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

        if (written > 0)
            sent += (size_t) written;
        else if (errno != EAGAIN && errno != EINTR)
            return false;
    }

    return true;
}

bool receiveAcknowledgement (int fd, const Deadline& deadline)
{
    for (;;)
    {
        if (! waitFor (fd, POLLIN, deadline))
            return false;

        char reply = 0;
        const auto got = ::recv (fd, &reply, 1, 0);

        if (got == 1)
            return reply == CommandLineListener::acknowledgement;

        // Zero bytes means the holder closed without acknowledging.
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
    }
}
}

SingleInstance::SingleInstance (const juce::File& folder, const juce::String& name, int timeoutMs)
    : lockFile (folder.getChildFile (name + ".lock")),
      socket (folder, name + ".sock"),
      startTimeoutMs (timeoutMs)
{
}

SingleInstance::~SingleInstance()
{
    stopListening();

    if (lockFd >= 0)
        ::close (lockFd);
}

SingleInstance::Role SingleInstance::start (const juce::String& commandLine)
{
    const Deadline deadline (startTimeoutMs);
    const auto message = makeMessage (commandLine);

    for (;;)
    {
        const auto lock = tryLock();

        if (lock == Lock::taken)
        {
            listen();
            return Role::primary;
        }

        if (lock == Lock::failed)
            return Role::noLock;

        // The holder may have taken the lock a moment ago and not listen yet, or have stopped
        // listening to write its last files before it lets the lock go.
        if (handOver (message, Deadline::earlier (deadline, Deadline (CommandLineListener::messageDeadlineMs))))
            return Role::handedOver;

        if (deadline.hasPassed())
            return Role::unreachable;

        // Example: with 40 ms left the sleep is 40 ms, not 100; the next pass tries the lock
        // again, so a holder that quit meanwhile lets this start become primary.
        juce::Thread::sleep (std::min (handOverRetryMs, deadline.getRemainingMs()));
    }
}

SingleInstance::Lock SingleInstance::tryLock()
{
    // Opened anew on each attempt; O_CLOEXEC keeps spawned programs from inheriting the descriptor
    // and with it the lock.
    lockFd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);

    if (lockFd < 0)
    {
        lockError = "the instance lock cannot be made: " + getLastErrorText().trim() + ": " + lockFile.getFullPathName();
        return Lock::failed;
    }

    if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
        return Lock::taken;

    const auto failure = errno;
    ::close (lockFd);
    lockFd = -1;

    // Only EWOULDBLOCK means another process holds the lock; errno was saved because close may
    // change it.
    if (failure == EWOULDBLOCK)
        return Lock::held;

    lockError = "the instance lock cannot be taken: " + getErrorText (failure).trim() + ": " + lockFile.getFullPathName();
    return Lock::failed;
}

void SingleInstance::listen()
{
    const int fd = socket.listen (listenError);

    if (fd < 0)
        return;

    listener = std::make_unique<CommandLineListener> (fd);

    // Without a serving thread the socket is removed, so later starts find none instead of one
    // that nobody reads.
    if (! listener->isServing())
    {
        listener.reset();
        socket.remove();
        listenError = "no thread could be started to serve the socket";
    }
}

bool SingleInstance::handOver (const std::string& message, const Deadline& deadline)
{
    const int fd = socket.connect();

    if (fd < 0)
        return false;

    const bool delivered = sendAll (fd, message, deadline) && receiveAcknowledgement (fd, deadline);
    ::close (fd);
    return delivered;
}

void SingleInstance::setHandler (CommandLineHandler handler)
{
    if (listener != nullptr)
        listener->setHandler (std::move (handler));
}

void SingleInstance::stopListening()
{
    if (listener == nullptr)
        return;

    listener.reset();
    socket.remove();
}
