#pragma once

#include <juce_core/juce_core.h>

struct sockaddr_un;

/** The local socket through which later starts reach the running instance: a file in the
    owner-only data folder, beside the instance lock. A socket address holds a path of at most 107
    bytes, which a long HOME passes; the folder is then reached through a descriptor of it
    (`/proc/self/fd/N/<name>`), so the address fits whatever HOME is. */
class InstanceSocket
{
public:
    InstanceSocket (const juce::File& folder, const juce::String& name);
    ~InstanceSocket();

    /** A listening, owner-only socket in place of what an instance that died left at its path:
        non-blocking and close-on-exec; -1 with the reason when it cannot be made. Only the holder
        of the instance lock may call it. */
    int listen (juce::String& error);

    /** A non-blocking connection to the listening instance, made only when that instance runs as
        this user; -1 when nobody listens or the backlog is full. Never waits. */
    int connect();

    /** Removes the socket's file; for the holder of the lock when it stops listening. */
    void remove();

    /** True when the process at the other end of the connected socket runs as this user. Both ends
        ask it: a folder's mode is no guard once it is opened up. */
    static bool isPeerThisUser (int fd);

private:
    bool makeAddress (sockaddr_un& address) const;

    const juce::File folder;
    const juce::String name;
    int folderFd = -1;

    JUCE_DECLARE_NON_COPYABLE (InstanceSocket)
};
