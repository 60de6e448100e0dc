#pragma once

#include "platform/CommandLineListener.h"
#include "platform/Deadline.h"
#include "platform/InstanceSocket.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Keeps the program to one running instance per data folder. The first start holds a lock file
    and listens on a local socket beside it, both in the user's owner-only data folder; a later start
    finds the lock taken, hands its command line over the socket and ends. A lock is released by the
    system when its holder dies, so a socket left behind by a crash never stops the next start.
    Only a lock held by a running instance leads to a hand-over; a start that can neither make nor
    take the lock for another reason must not run at all, as it could not keep a second instance
    off the same files.

    The framework's own instance lock lives in the machine's temporary folder and would let one
    user's client swallow another user's start, so it is not used. */
class SingleInstance
{
public:
    /** Called on the message thread with the command line of each later start. */
    using CommandLineHandler = CommandLineListener::Handler;

    /** How long a start keeps trying to take the lock or reach its holder. A holder that stopped
        listening is writing its last files, which takes moments. */
    static constexpr int defaultStartTimeoutMs = 10000;

    /** The lock and socket are `<name>.lock` and `<name>.sock` in the given owner-only folder. */
    SingleInstance (const juce::File& folder, const juce::String& name, int startTimeoutMs = defaultStartTimeoutMs);

    /** Stops listening, then releases the lock. */
    ~SingleInstance();

    enum class Role
    {
        primary,     ///< this start holds the lock (and listens, when it could)
        handedOver,  ///< another instance runs and has received the command line
        unreachable, ///< another instance holds the lock, but it took no command line in time
        noLock       ///< the lock cannot be made or taken (see `getLockError`): this start must end
    };

    /** Becomes the primary instance, or hands the command line to the one that runs; a line too long
        for one message is cut at a character. A primary that cannot listen (the socket cannot be
        made) still runs: it only misses later starts, which then end as unreachable. A lock that
        cannot be made or taken ends the start at once, without a hand-over. */
    Role start (const juce::String& commandLine);

    /** Delivers the command lines of later starts, also those received before, to the handler;
        primary only. Message thread only. */
    void setHandler (CommandLineHandler handler);

    /** Takes no more command lines and removes the socket; the lock stays held until the object goes. */
    void stopListening();

    /** True when this instance listens for later starts. */
    bool isListening() const { return listener != nullptr; }

    /** Why a primary instance does not listen; empty when it does. */
    const juce::String& getListenError() const { return listenError; }

    /** Why the lock could not be made or taken, with its path; empty unless the start ended as `Role::noLock`. */
    const juce::String& getLockError() const { return lockError; }

private:
    enum class Lock
    {
        taken, ///< by this start
        held,  ///< by another instance
        failed ///< the lock file cannot be made or locked: whether an instance runs is unknown
    };

    Lock tryLock();
    void listen();
    bool handOver (const std::string& message, const Deadline& deadline);

    const juce::File lockFile;
    InstanceSocket socket;
    const int startTimeoutMs;
    int lockFd = -1;
    std::unique_ptr<CommandLineListener> listener;
    juce::String listenError;
    juce::String lockError;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
