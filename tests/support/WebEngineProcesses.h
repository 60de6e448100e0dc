#pragma once

#include "platform/WebView.h"
#include "views/BrowserView.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <dirent.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace zentrova::test
{
/** The process id of the helper that shows the browser view's pages, or -1. */
inline int helperOf (const BrowserView& view)
{
    for (auto* child : view.getChildren())
        if (auto* webView = dynamic_cast<WebView*> (child))
            return webView->getHelperProcessId();

    return -1;
}

/** Whether the process is gone and reaped: a helper is ours until reaped, so its id stays taken
    until then. A helper told to end goes at once, or is killed after its grace period: one that
    stays past that was never told. */
inline bool processHasEnded (int processId)
{
    return ::kill (processId, 0) != 0 && errno == ESRCH;
}

/** A file of /proc, which tells no size, so the framework's readers find it empty. */
inline juce::String procText (int processId, const char* name)
{
    std::ifstream in ("/proc/" + std::to_string (processId) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** The parent process id that /proc gives for the process, or -1 once it is gone. */
inline int parentOf (int processId)
{
    const auto stat = procText (processId, "stat");

    // The command name in parentheses may hold spaces: the fields after its closing one are plain.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
    return fields.size() > 1 ? fields[1].getIntValue() : -1;
}

inline bool descendsFrom (int processId, int ancestor)
{
    for (auto id = parentOf (processId); id > 1; id = parentOf (id))
        if (id == ancestor)
            return true;

    return false;
}

/** Kills the engine's processes that show pages (not its network process) under the helper, as a
    crash of the engine would end them; returns how many there were. */
inline int killPageProcessesOf (int helperProcessId)
{
    // The kernel keeps fifteen characters of a command name.
    const juce::String pageProcessName ("WebKitWebProces");
    int killed = 0;

    struct Closer
    {
        void operator() (DIR* folder) const { closedir (folder); }
    };

    const std::unique_ptr<DIR, Closer> processes (opendir ("/proc"));

    while (auto* entry = processes != nullptr ? readdir (processes.get()) : nullptr)
    {
        const auto id = juce::String (entry->d_name).getIntValue();

        if (id > 0 && procText (id, "comm").trim() == pageProcessName && descendsFrom (id, helperProcessId))
            killed += ::kill (id, SIGKILL) == 0 ? 1 : 0;
    }

    return killed;
}
}
