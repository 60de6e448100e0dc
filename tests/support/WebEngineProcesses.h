#pragma once

#include "platform/WebView.h"
#include "views/BrowserView.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zentrova::test
{
/** The web view that shows the browser view's pages. */
inline const WebView* webViewOf (const BrowserView& view)
{
    for (auto* child : view.getChildren())
        if (auto* webView = dynamic_cast<const WebView*> (child))
            return webView;

    return nullptr;
}

/** The process id of the helper that shows the browser view's pages, or -1. */
inline int helperOf (const BrowserView& view)
{
    const auto* webView = webViewOf (view);
    return webView != nullptr ? webView->getHelperProcessId() : -1;
}

/** Whether the engine's process that shows the browser view's page answers, as its helper said. */
inline bool pageAnswers (const BrowserView& view)
{
    const auto* webView = webViewOf (view);
    return webView != nullptr && webView->pageAnswers();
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

/** The command names of the engine's processes: the kernel keeps fifteen characters of a name. */
constexpr const char* pageProcessName = "WebKitWebProces";
constexpr const char* engineProcessPrefix = "WebKit";

inline bool isPageProcess (int processId)
{
    return procText (processId, "comm").trim() == pageProcessName;
}

/** The engine's processes under the helper: those that show its pages, and its network process. */
inline std::vector<int> engineProcessesOf (int helperProcessId)
{
    struct Closer
    {
        void operator() (DIR* folder) const { closedir (folder); }
    };

    std::vector<int> found;
    const std::unique_ptr<DIR, Closer> processes (opendir ("/proc"));

    while (auto* entry = processes != nullptr ? readdir (processes.get()) : nullptr)
    {
        const auto id = juce::String (entry->d_name).getIntValue();

        if (id > 0 && procText (id, "comm").startsWith (engineProcessPrefix) && descendsFrom (id, helperProcessId))
            found.push_back (id);
    }

    return found;
}

/** Those of the engine's processes that show pages. */
inline std::vector<int> pageProcessesAmong (const std::vector<int>& engineProcesses)
{
    std::vector<int> pages;
    std::copy_if (engineProcesses.begin(), engineProcesses.end(), std::back_inserter (pages), isPageProcess);
    return pages;
}

/** Kills the engine's processes that show pages (not its network process) under the helper, as a
    crash of the engine would end them; returns how many there were. */
inline int killPageProcessesOf (int helperProcessId)
{
    int killed = 0;

    for (const auto id : pageProcessesAmong (engineProcessesOf (helperProcessId)))
        killed += ::kill (id, SIGKILL) == 0 ? 1 : 0;

    return killed;
}

/** Whether a process that is not the test's own has stopped running: gone, or ended and waiting
    for whoever took it over from its parent to collect it. */
inline bool processHasStopped (int processId)
{
    const auto state = procText (processId, "stat").fromLastOccurrenceOf (")", false, false).trim().substring (0, 1);
    return state.isEmpty() || state == "Z" || state == "X";
}

/** The processes among these that still run, with their command names, for a test's message. */
inline juce::String stillRunning (const std::vector<int>& processIds)
{
    juce::StringArray running;

    for (const auto id : processIds)
        if (! processHasStopped (id))
            running.add (juce::String (id) + " " + procText (id, "comm").trim());

    return running.joinIntoString (", ");
}
}
