/*
 * Spawns the opener with one argument through posix_spawnp, with its standard streams reopened on
 * /dev/null and higher descriptors closed, and keeps each child's pid until waitpid reaps it;
 * every launch and count reaps ended children first.
 */
#include "platform/OpenerLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

extern char** environ;

namespace
{
constexpr int firstFdToClose = 3;
constexpr const char* nullDevice = "/dev/null";

/** Standard input and output lead nowhere; every other descriptor is closed in the opener. */
class SpawnActions
{
public:
    SpawnActions()
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, nullDevice, O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, nullDevice, O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, nullDevice, O_WRONLY, 0);
        // Runs after the three reopenings, so it closes every inherited descriptor from 3 up.
        posix_spawn_file_actions_addclosefrom_np (&actions, firstFdToClose);
    }

    ~SpawnActions() { posix_spawn_file_actions_destroy (&actions); }

    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};
}

OpenerLauncher::OpenerLauncher (const juce::String& openerProgram) : opener (openerProgram)
{
}

OpenerLauncher::~OpenerLauncher()
{
    collectEnded();
}

void OpenerLauncher::collectEnded()
{
    running.erase (std::remove_if (running.begin(), running.end(),
                                   [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                   running.end());
}

int OpenerLauncher::getNumRunning()
{
    collectEnded();
    return (int) running.size();
}

bool OpenerLauncher::launch (const juce::String& argument)
{
    collectEnded();

    std::string program = opener.toStdString();
    std::string text = argument.toStdString();
    // argv holds the program name, then the single argument, then a null; both strings outlive the
    // spawn.
    char* arguments[] = { program.data(), text.data(), nullptr };

    const SpawnActions actions;
    pid_t pid = 0;

    if (posix_spawnp (&pid, program.c_str(), actions.get(), nullptr, arguments, environ) != 0)
        return false;

    running.push_back (pid);
    return true;
}
