/*
 * Starts a helper with posix_spawn, giving it one end of a new AF_UNIX stream pair as a chosen
 * descriptor. Both ends are close-on-exec; the file actions duplicate the child's end onto
 * childFd, a copy that survives exec, and close every descriptor above it and above the standard
 * streams. The caller's copy of the child's end is closed after the spawn.
 */
#include "platform/SocketChild.h"

#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr int callerEnd = 0;
constexpr int childEnd = 1;

/** The standard streams stay the child's own; only descriptors above them are closed. */
constexpr int firstDescriptorAfterStreams = STDERR_FILENO + 1;

struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup (int childSocket, int childFd, bool ownProcessGroup)
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, childSocket, childFd);
        // Example: childFd 3 closes 4 and up; childFd 1 closes 3 and up, keeping 0 and 2.
        posix_spawn_file_actions_addclosefrom_np (&actions, std::max (childFd + 1, firstDescriptorAfterStreams));

        posix_spawnattr_init (&attributes);

        if (ownProcessGroup)
        {
            // Group 0 makes the child's process group id its own process id.
            posix_spawnattr_setpgroup (&attributes, 0);
            posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
        }
    }

    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }
};
}

SocketChild::Started SocketChild::spawn (const char* executable, const juce::StringArray& arguments, int childFd, bool ownProcessGroup)
{
    Started started;
    int sockets[2] = { -1, -1 };

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    {
        started.failure = Failure::socket;
        started.error = errno;
        return started;
    }

    std::vector<std::string> texts;

    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    // argv points into texts, which must outlive the spawn; the list ends with a null pointer.
    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    SpawnSetup setup (sockets[childEnd], childFd, ownProcessGroup);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so the result itself is
    // stored as the error.
    const auto result = ::posix_spawn (&pid, executable, &setup.actions, &setup.attributes, argv.data(), environ);
    ::close (sockets[childEnd]);

    if (result != 0)
    {
        ::close (sockets[callerEnd]);
        started.failure = Failure::start;
        started.error = result;
        return started;
    }

    started.processId = pid;
    started.socket = sockets[callerEnd];
    return started;
}
