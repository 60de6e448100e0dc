#include "platform/XdgFileRevealer.h"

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
        posix_spawn_file_actions_addclosefrom_np (&actions, firstFdToClose);
    }

    ~SpawnActions() { posix_spawn_file_actions_destroy (&actions); }

    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};
}

XdgFileRevealer::XdgFileRevealer (const juce::String& openerProgram) : opener (openerProgram)
{
}

XdgFileRevealer::~XdgFileRevealer()
{
    collectEndedOpeners();
}

void XdgFileRevealer::collectEndedOpeners()
{
    openers.erase (std::remove_if (openers.begin(), openers.end(),
                                   [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                   openers.end());
}

int XdgFileRevealer::getNumRunningOpeners()
{
    collectEndedOpeners();
    return (int) openers.size();
}

bool XdgFileRevealer::reveal (const juce::File& fileOrFolder)
{
    collectEndedOpeners();

    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
    std::string program = opener.toStdString();
    std::string path = folder.getFullPathName().toStdString();
    char* arguments[] = { program.data(), path.data(), nullptr };

    const SpawnActions actions;
    pid_t pid = 0;

    if (posix_spawnp (&pid, program.c_str(), actions.get(), nullptr, arguments, environ) != 0)
        return false;

    openers.push_back (pid);
    return true;
}
