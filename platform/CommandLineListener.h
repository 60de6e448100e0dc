#pragma once

#include "platform/Deadline.h"

#include <juce_core/juce_core.h>

#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Receives the command lines of later starts on the running instance's listening socket, on a
    thread of its own. A message is the line's length (four bytes) and its UTF-8 bytes; the answer
    is one acknowledgement byte once the line is taken. Each connection has one deadline for its
    whole message and all connections are served side by side, so no other process can hold up a
    later start or the end of the program. Only connections of this user's own processes are
    served. A line that arrives before there is a handler waits for it.

    A failure that would come back at once (no descriptor free for a connection, a wait that the
    system refuses) is logged once and tried again after a pause, so the thread never spins and
    serves again as soon as the system lets it. */
class CommandLineListener
{
public:
    /** Called on the message thread with each command line received. */
    using Handler = std::function<void (const juce::String&)>;

    static constexpr uint32_t maxCommandLineBytes = 64 * 1024;
    static constexpr char acknowledgement = 1;
    /** The time a connection has for its whole message. */
    static constexpr int messageDeadlineMs = 2000;
    /** The pause after a failure before the thread tries again. */
    static constexpr int retryAfterFailureMs = 100;
    /** The serving thread's name, as the system lists it. */
    static constexpr const char* threadName = "later-starts";

    /** Serves the listening socket (non-blocking), which it then owns. */
    explicit CommandLineListener (int listeningFd);

    /** Wakes the thread at once, ends every connection and closes the socket. */
    ~CommandLineListener();

    /** False when no thread could be started to serve the socket. */
    bool isServing() const { return thread.joinable(); }

    /** Delivers waiting and later lines to the handler; an empty handler stops delivery. Message thread only. */
    void setHandler (Handler handler);

private:
    class Connection;

    /** Lines received and the handler they go to, shared with the messages that deliver them. */
    struct Inbox
    {
        std::mutex lock;
        Handler handler;
        juce::StringArray lines;

        void post (const std::shared_ptr<Inbox>& self);
        void deliver();
    };

    using Connections = std::vector<std::unique_ptr<Connection>>;

    void serve();
    /** The wake pipe, the listening socket unless taking connections pauses, and every connection. */
    std::vector<pollfd> makePollEntries (const Connections& connections, bool accepting) const;
    /** Until the earliest connection's deadline or the end of a pause; -1 (no limit) when there is neither. */
    int getTimeoutMs (const Connections& connections, bool paused) const;
    /** The connections still open after reading what arrived on them. */
    Connections serveConnections (Connections connections, const std::vector<pollfd>& entries);
    void acceptConnection (Connections& connections);
    /** Logs the first of a series of failed waits, then pauses; false when asked to stop meanwhile. */
    bool pauseAfterPollFailure (int error);
    /** Takes what arrived on the connection; true once it is finished with, one way or another. */
    bool readFrom (Connection& connection);
    void receive (const juce::String& line);

    const int listenFd;
    int wakeFds[2] { -1, -1 };
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

    // Told to the thread when it pauses after a failure, where it waits on no descriptor.
    std::mutex stopLock;
    std::condition_variable stopSignal;
    bool stopping = false;

    // The serving thread's own.
    Deadline acceptPause { 0 };
    bool acceptFailing = false;
    bool pollFailing = false;

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (CommandLineListener)
};
