#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** Starts a helper program of ours that speaks with us over a socket: one end of a new socket pair
    becomes the given descriptor in the child, no other descriptor of this program reaches it, and
    the other end is the caller's. */
class SocketChild
{
public:
    enum class Failure
    {
        none,
        socket,   ///< the socket pair could not be made
        start     ///< the program could not be started
    };

    struct Started
    {
        Failure failure = Failure::none;
        int error = 0;           ///< the system's error number of the failed step
        pid_t processId = -1;
        int socket = -1;         ///< the caller's end, close-on-exec
    };

    /** Runs `executable` with `arguments` as its whole argument list (the first is its name). With
        `ownProcessGroup`, the child leads a process group of its own. */
    static Started spawn (const char* executable, const juce::StringArray& arguments, int childFd, bool ownProcessGroup);
};
