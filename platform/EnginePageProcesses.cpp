#include "platform/EnginePageProcesses.h"

#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** The engine's program that shows pages; the network process, which keeps the profile's cookies
    and storage, ends by itself and writes them out on its way. */
constexpr const char* pageProgramName = "WebKitWebProcess";

/** How long to wait between two looks at a killed process. */
constexpr long lookIntervalNs = 1000000;

std::string procPath (pid_t processId, const char* name)
{
    return "/proc/" + std::to_string (processId) + "/" + name;
}

/** The state letter and the parent of the process; an empty state once it is gone. The command
    name in parentheses may hold anything: the fields after its last closing one are plain. */
struct ProcessStatus
{
    explicit ProcessStatus (pid_t processId)
    {
        std::ifstream in (procPath (processId, "stat"));
        std::stringstream text;
        text << in.rdbuf();
        const auto stat = text.str();
        const auto afterName = stat.rfind (')');

        if (afterName != std::string::npos)
            std::istringstream (stat.substr (afterName + 1)) >> state >> parent;
    }

    bool isDead() const { return state.empty() || state == "Z" || state == "X"; }

    std::string state;
    pid_t parent = -1;
};

/** A program whose file was replaced since it started is named with " (deleted)" after it. */
bool runsPageProgram (pid_t processId)
{
    char target[4096];
    const auto length = ::readlink (procPath (processId, "exe").c_str(), target, sizeof (target) - 1);

    if (length <= 0)
        return false;

    const std::string program (target, static_cast<size_t> (length));
    const auto name = program.substr (program.rfind ('/') + 1);
    return name.compare (0, std::string (pageProgramName).size(), pageProgramName) == 0;
}

std::vector<pid_t> pageProcessesOfThisProcess()
{
    struct Closer
    {
        void operator() (DIR* folder) const { closedir (folder); }
    };

    std::vector<pid_t> found;
    const std::unique_ptr<DIR, Closer> processes (opendir ("/proc"));
    const auto self = ::getpid();

    while (auto* entry = processes != nullptr ? readdir (processes.get()) : nullptr)
    {
        const auto processId = static_cast<pid_t> (std::atoi (entry->d_name));

        if (processId > 0 && ProcessStatus (processId).parent == self && runsPageProgram (processId))
            found.push_back (processId);
    }

    return found;
}

/** Once the engine's process launcher reaped it, the number may belong to another process. */
bool hasEnded (pid_t processId)
{
    const ProcessStatus status (processId);
    return status.isDead() || status.parent != ::getpid();
}
}

// The engine's process launcher may reap a killed page itself, so this only waits until the
// process has ended, never reaps it.
void EnginePageProcesses::end()
{
    const auto pages = pageProcessesOfThisProcess();

    for (const auto processId : pages)
        ::kill (processId, SIGKILL);

    for (const auto processId : pages)
    {
        while (! hasEnded (processId))
        {
            const timespec interval { 0, lookIntervalNs };
            ::nanosleep (&interval, nullptr);
        }
    }
}
