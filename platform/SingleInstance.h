#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

/** Keeps the program to one running instance per user. The first start holds a lock file and
    listens on a local socket beside it, both in the user's data folder; a later start finds the
    lock taken, hands its command line over the socket and ends. A lock is released by the system
    when its holder dies, so a socket left behind by a crash never stops the next start.

    The framework's own instance lock lives in the machine's temporary folder and would let one
    user's client swallow another user's start, so it is not used. */
class SingleInstance
{
public:
    /** Called on the message thread with the command line of each later start. */
    using CommandLineHandler = std::function<void (const juce::String&)>;

    /** The lock and socket are `<name>.lock` and `<name>.sock` in the given owner-only folder. */
    SingleInstance (const juce::File& folder, const juce::String& name);
    ~SingleInstance();

    enum class Role
    {
        primary,   ///< this start holds the lock and listens
        handedOver ///< another instance runs and has received the command line
    };

    /** Becomes the primary instance, or hands the command line to the one that runs. A primary that
        cannot listen (the socket cannot be made) still runs: it only misses later starts. */
    Role start (const juce::String& commandLine);

    /** Starts delivering later command lines to the handler; primary only. */
    void setHandler (CommandLineHandler handler);

    /** True when this instance listens for later starts. */
    bool isListening() const { return listenFd >= 0; }

private:
    bool tryLock();
    bool listen();
    bool handOver (const juce::String& commandLine);
    void serve();
    void receiveFrom (int connection);

    const juce::File lockFile, socketFile;
    int lockFd = -1, listenFd = -1, wakeFds[2] { -1, -1 };
    std::thread listener;
    CommandLineHandler handler;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
