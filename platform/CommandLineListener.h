#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/** Receives the command lines of later starts on the running instance's listening socket, on a
    thread of its own. A message is the line's length (four bytes) and its UTF-8 bytes; the answer
    is one acknowledgement byte once the line is taken. Each connection has one deadline for its
    whole message and all connections are served side by side, so no other process can hold up a
    later start or the end of the program. A line that arrives before there is a handler waits for it. */
class CommandLineListener
{
public:
    /** Called on the message thread with each command line received. */
    using Handler = std::function<void (const juce::String&)>;

    static constexpr uint32_t maxCommandLineBytes = 64 * 1024;
    static constexpr char acknowledgement = 1;
    /** The time a connection has for its whole message. */
    static constexpr int messageDeadlineMs = 2000;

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

    void serve();
    /** Takes what arrived on the connection; true once it is finished with, one way or another. */
    bool readFrom (Connection& connection);
    void receive (const juce::String& line);

    const int listenFd;
    int wakeFds[2] { -1, -1 };
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (CommandLineListener)
};
