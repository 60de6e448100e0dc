#include "platform/CrashHandlerProcess.h"

#include "platform/SystemError.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int handlerEnd = 0;
constexpr int parentEnd = 1;
constexpr int firstFdToClose = 3;

struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSetup (int handlerSocket)
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, handlerSocket, STDIN_FILENO);
        posix_spawn_file_actions_addclosefrom_np (&actions, firstFdToClose);

        posix_spawnattr_init (&attributes);
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    }

    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }
};
}

CrashHandlerProcess::~CrashHandlerProcess()
{
    closeChannel();

    if (processId > 0 && ! hasExited())
    {
        const auto pid = processId;
        std::thread ([pid] { ::waitpid (pid, nullptr, 0); }).detach();
    }
}

juce::String CrashHandlerProcess::start (const juce::File& executable, const juce::StringArray& arguments)
{
    int sockets[2] = { -1, -1 };

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return "Failed to create the crash handler channel: " + getLastErrorText().trimEnd();

    const auto path = executable.getFullPathName().toStdString();
    std::vector<std::string> texts { path };
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    SpawnSetup setup (sockets[handlerEnd]);
    pid_t pid = 0;
    const auto result = ::posix_spawn (&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    ::close (sockets[handlerEnd]);

    if (result != 0)
    {
        ::close (sockets[parentEnd]);
        return "Failed to start the crash handler: " + getErrorText (result).trimEnd();
    }

    processId = pid;
    channel = sockets[parentEnd];
    return {};
}

void CrashHandlerProcess::notify()
{
    if (channel < 0)
        return;

    const char wake = 1;
    ::send (channel, &wake, sizeof (wake), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void CrashHandlerProcess::closeChannel()
{
    if (channel >= 0)
        ::close (channel);

    channel = -1;
}

bool CrashHandlerProcess::hasExited()
{
    if (processId <= 0 || reaped)
        return true;

    reaped = ::waitpid (processId, nullptr, WNOHANG) == processId;
    return reaped;
}
