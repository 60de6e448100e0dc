/*
 * Receives the command lines that later starts of the program hand over through a listening
 * socket, on a thread of its own. The thread polls a wake pipe, the listening socket and each open
 * Connection. Each message is a length prefix followed by UTF-8 text; a complete, well-formed one
 * is acknowledged with one byte and queued in the shared Inbox. The Inbox posts to the message
 * thread, which passes the queued lines to the handler. Lines that arrive before setHandler wait
 * in the Inbox. The destructor stops the thread through the pipe and the stop flag, then clears
 * the handler.
 */
#include "platform/CommandLineListener.h"

#include "platform/InstanceSocket.h"
#include "platform/SystemError.h"
#include "platform/Utf8Text.h"

#include <juce_events/juce_events.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/** More later starts at once than a user makes; further ones wait in the backlog for a free place. */
constexpr size_t maxConnections = 16;
// The prefix is a uint32 copied with memcpy, so it is read in this machine's byte order.
constexpr size_t lengthBytes = sizeof (uint32_t);
constexpr size_t chunkBytes = 4096;
// Any byte in the wake pipe makes serve return; its value is never read.
constexpr char stopServing = 0;
/** The poll entries of the connections follow those of the wake pipe and the listening socket. */
constexpr size_t firstConnectionEntry = 2;

std::string describe (int error)
{
    return getErrorText (error).trim().toStdString();
}
}

/** One later start's message as it arrives, closed with the object. */
class CommandLineListener::Connection
{
public:
    enum class State
    {
        reading,
        complete,
        failed
    };

    // The deadline runs from the accept. A connection still unfinished when it passes is dropped,
    // unacknowledged.
    explicit Connection (int socketFd) : fd (socketFd), deadline (messageDeadlineMs) {}
    ~Connection() { ::close (fd); }

    int getFd() const { return fd; }
    const Deadline& getDeadline() const { return deadline; }

    /** Reads what has arrived, never past the end of the message. */
    State read()
    {
        char chunk[chunkBytes];
        // At most the missing byte count is asked for, so nothing after the message is consumed.
        // For example, with 2 bytes of the prefix held, recv is asked for 2.
        const auto got = ::recv (fd, chunk, std::min (sizeof (chunk), getMissingBytes()), MSG_DONTWAIT);

        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? State::reading : State::failed;

        // Closed before the whole message came.
        if (got == 0)
            return State::failed;

        bytes.insert (bytes.end(), chunk, chunk + got);

        // The claimed length is checked as soon as the prefix is whole, before any body is
        // buffered.
        if (bytes.size() >= lengthBytes && getLength() > maxCommandLineBytes)
            return State::failed;

        return getMissingBytes() == 0 ? State::complete : State::reading;
    }

    /** The complete message's line, acknowledged; false when its bytes are no text. */
    bool takeLine (juce::String& line)
    {
        // This is called only after read returned complete, so bytes holds the whole prefix and
        // body.
        const auto* text = bytes.data() + lengthBytes;
        const auto size = bytes.size() - lengthBytes;

        // The socket is owner-only, but the bytes still come from outside this process: only valid
        // UTF-8 without a zero byte becomes a text.
        if (! Utf8Text::isWellFormed (text, size))
            return false;

        line = juce::String::fromUTF8 (text, (int) size);
        ::send (fd, &acknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        return true;
    }

private:
    uint32_t getLength() const
    {
        uint32_t length = 0;
        std::memcpy (&length, bytes.data(), lengthBytes);
        return length;
    }

    size_t getMissingBytes() const
    {
        if (bytes.size() < lengthBytes)
            return lengthBytes - bytes.size();

        // For example, a length of 10 with 6 bytes held gives 4 + 10 - 6 = 8 bytes still missing.
        return lengthBytes + getLength() - bytes.size();
    }

    const int fd;
    const Deadline deadline;
    std::vector<char> bytes;
};

CommandLineListener::CommandLineListener (int listeningFd)
    : listenFd (listeningFd)
{
    // Without the pipe no thread starts, so nothing is ever accepted, and the destructor skips the
    // join.
    if (::pipe2 (wakeFds, O_CLOEXEC) == 0)
    {
        thread = std::thread ([this] { serve(); });
        ::pthread_setname_np (thread.native_handle(), threadName);
    }
}

CommandLineListener::~CommandLineListener()
{
    if (thread.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard (stopLock);
            // The flag is set under stopLock so the predicate wait in pauseAfterPollFailure cannot
            // miss it. The pipe byte that follows wakes a thread blocked in poll instead.
            stopping = true;
        }

        stopSignal.notify_all();
        [[maybe_unused]] const auto ignored = ::write (wakeFds[1], &stopServing, 1);
        thread.join();
    }

    // The listening socket is closed only after the join, so serve never polls a closed
    // descriptor.
    for (auto fd : { wakeFds[0], wakeFds[1], listenFd })
        if (fd >= 0)
            ::close (fd);

    // Lines already on their way to the message thread are dropped with the handler.
    const std::lock_guard<std::mutex> guard (inbox->lock);
    // Deliveries already posted still hold the Inbox; with the handler cleared they return without
    // calling anything.
    inbox->handler = nullptr;
}

void CommandLineListener::setHandler (Handler handler)
{
    bool waiting = false;

    {
        const std::lock_guard<std::mutex> guard (inbox->lock);
        inbox->handler = std::move (handler);
        // Lines that came before any handler get one delivery now.
        waiting = inbox->handler != nullptr && ! inbox->lines.isEmpty();
    }

    if (waiting)
        inbox->post (inbox);
}

void CommandLineListener::serve()
{
    Connections connections;

    for (;;)
    {
        // After an accept failure the listening socket stays out of the poll until the pause
        // passes.
        const bool paused = ! acceptPause.hasPassed();
        // At maxConnections the listening socket also stays out, and further starts wait in the
        // backlog.
        auto entries = makePollEntries (connections, ! paused && connections.size() < maxConnections);

        if (::poll (entries.data(), (nfds_t) entries.size(), getTimeoutMs (connections, paused)) < 0)
        {
            const auto error = errno;

            // EINTR retries at once. Other errors wait retryAfterFailureMs, and serve returns when
            // a stop comes during that wait.
            if (error != EINTR && ! pauseAfterPollFailure (error))
                return;

            continue;
        }

        // Cleared so that the next run of poll failures logs again.
        pollFailing = false;

        // Asked to stop.
        if (entries[0].revents != 0)
            return;

        if ((entries[1].revents & (POLLERR | POLLNVAL)) != 0)
        {
            spdlog::error ("The socket for later starts failed: later starts can no longer hand their command line over");
            return;
        }

        // Connections are served before the accept: the poll entries match only the connections
        // that existed when they were built, and a new one has no entry until the next round.
        connections = serveConnections (std::move (connections), entries);

        if ((entries[1].revents & POLLIN) != 0)
            acceptConnection (connections);
    }
}

std::vector<pollfd> CommandLineListener::makePollEntries (const Connections& connections, bool accepting) const
{
    // Entry 0 is the wake pipe and entry 1 the listening socket. A descriptor of -1 makes poll
    // ignore that entry.
    std::vector<pollfd> entries { { wakeFds[0], POLLIN, 0 }, { accepting ? listenFd : -1, POLLIN, 0 } };

    for (const auto& connection : connections)
        entries.push_back ({ connection->getFd(), POLLIN, 0 });

    return entries;
}

int CommandLineListener::getTimeoutMs (const Connections& connections, bool paused) const
{
    // The result is -1, meaning wait without limit, or the smallest remaining time. For example, a
    // 200 ms pause with deadlines of 50 and 900 ms gives 50.
    int timeoutMs = paused ? acceptPause.getRemainingMs() : -1;

    for (const auto& connection : connections)
    {
        const auto remainingMs = connection->getDeadline().getRemainingMs();
        timeoutMs = timeoutMs < 0 ? remainingMs : std::min (timeoutMs, remainingMs);
    }

    return timeoutMs;
}

CommandLineListener::Connections CommandLineListener::serveConnections (Connections connections, const std::vector<pollfd>& entries)
{
    Connections open;

    for (size_t i = 0; i < connections.size(); ++i)
    {
        // Any event, a hang-up or error included, leads to a read. Finished connections are left
        // in the old vector and closed when it goes.
        const bool finished = entries[i + firstConnectionEntry].revents != 0 && readFrom (*connections[i]);

        // A connection past its deadline is dropped even when it is still reading.
        if (! finished && ! connections[i]->getDeadline().hasPassed())
            open.push_back (std::move (connections[i]));
    }

    return open;
}

void CommandLineListener::acceptConnection (Connections& connections)
{
    const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

    if (fd < 0)
    {
        const auto error = errno;

        // Nothing left to take, or a start that gave up before it was taken.
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED)
            return;

        // The connection stays waiting and the socket stays readable: taking it again at once would
        // spin until a descriptor is free.
        if (! acceptFailing)
            spdlog::error ("A later start cannot be taken now: {}; trying again", describe (error));

        // Only the first of a run of accept failures is logged.
        acceptFailing = true;
        acceptPause = Deadline (retryAfterFailureMs);
        return;
    }

    acceptFailing = false;

    // A connection from another user is closed without an acknowledgement.
    if (! InstanceSocket::isPeerThisUser (fd))
    {
        spdlog::warn ("Refused a later start of another user");
        ::close (fd);
        return;
    }

    connections.push_back (std::make_unique<Connection> (fd));
}

bool CommandLineListener::pauseAfterPollFailure (int error)
{
    if (! pollFailing)
        spdlog::error ("Waiting for later starts failed: {}; trying again", describe (error));

    pollFailing = true;
    std::unique_lock<std::mutex> guard (stopLock);
    // Returns false when a stop arrives during the pause, which ends serve.
    return ! stopSignal.wait_for (guard, std::chrono::milliseconds (retryAfterFailureMs), [this] { return stopping; });
}

bool CommandLineListener::readFrom (Connection& connection)
{
    const auto state = connection.read();

    if (state == Connection::State::reading)
        return false;

    juce::String line;

    // Every outcome other than reading ends the connection. A failed or non-text message is
    // dropped without an acknowledgement.
    if (state == Connection::State::complete && connection.takeLine (line))
        receive (line);

    return true;
}

void CommandLineListener::receive (const juce::String& line)
{
    bool ready = false;

    {
        const std::lock_guard<std::mutex> guard (inbox->lock);
        inbox->lines.add (line);
        // Without a handler the line stays queued until setHandler posts it.
        ready = inbox->handler != nullptr;
    }

    if (ready)
        inbox->post (inbox);
}

void CommandLineListener::Inbox::post (const std::shared_ptr<Inbox>& self)
{
    // The callback holds the shared pointer, so the Inbox outlives the listener until deliver
    // runs.
    juce::MessageManager::callAsync ([self] { self->deliver(); });
}

void CommandLineListener::Inbox::deliver()
{
    Handler target;
    juce::StringArray taken;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (handler == nullptr)
            return;

        target = handler;
        // One delivery may take lines that other posts also announced; those later deliveries find
        // the list empty. The handler is called outside the lock, so it may call setHandler
        // without a deadlock.
        taken.swapWith (lines);
    }

    for (const auto& line : taken)
        target (line);
}
