#include "views/ZentrovaWebBrowser.h"

#include "views/BrowserView.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** The page the framework's web helper opens before any address is given; no page of ours. */
constexpr const char* helperStartPage = "about:blank";

void endAtOnce (int status, void*)
{
    _exit (status);
}

void skipExitHandlersInChild()
{
    on_exit (endAtOnce, nullptr);
}

/** Without an application object (the test binaries) the framework runs the web helper in a plain
    fork of this process, which calls exit when the helper ends. The parent's exit handlers and
    static objects belong to the parent's threads and corrupt the child's heap, and a child that
    does not end in time makes the framework wait for it forever. A forked child therefore ends its
    exit at once, with its status; a child that runs another program drops the handler with exec. */
/** Events the helper wrote before it ended are handed over within this time once the message
    loop runs. */
constexpr int helperDrainMs = 50;

void installForkedHelperExit()
{
    static const bool installed = pthread_atfork (nullptr, nullptr, skipExitHandlersInChild) == 0;
    juce::ignoreUnused (installed);
}
}

ChildProcessSnapshot::ChildProcessSnapshot() : before (findChildren())
{
}

std::set<pid_t> ChildProcessSnapshot::findChildren()
{
    std::set<pid_t> children;
    const auto self = getpid();

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // The parent's id is the fourth field, after the name in parentheses.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (fields.size() > 2 && fields[2].getIntValue() == self)
            children.insert ((pid_t) pid);
    }

    return children;
}

ZentrovaWebBrowser::ZentrovaWebBrowser (BrowserView& owner)
    : juce::WebBrowserComponent ((installForkedHelperExit(), juce::WebBrowserComponent::Options {})),
      view (owner)
{
    for (const auto pid : findChildren())
        if (before.count (pid) == 0)
            helper = pid;
}

/** The framework's web view waits for its reader thread when it is deleted, while that thread may
    itself wait for the message thread to take an event of the helper: both would wait forever. The
    helper is ended first, so that nothing new arrives, and what it wrote is taken (and ignored)
    before the framework's own clean-up runs. */
ZentrovaWebBrowser::~ZentrovaWebBrowser()
{
    ending = true;
    endHelper();
}

void ZentrovaWebBrowser::endHelper()
{
    if (helper <= 0)
        return;

    // The framework still writes its quit command to the ended helper: a write to a closed pipe
    // must fail with an error rather than end the program.
    signal (SIGPIPE, SIG_IGN);
    kill (helper, SIGKILL);
    waitpid (helper, nullptr, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (helperDrainMs);
}

bool ZentrovaWebBrowser::pageAboutToLoad (const juce::String& newUrl)
{
    if (ending)
        return false;

    return ! view.handleInAppUrl (newUrl);
}

void ZentrovaWebBrowser::pageFinishedLoading (const juce::String& url)
{
    if (ending || url == helperStartPage)
        return;

    view.handlePageFinished (url);
}

bool ZentrovaWebBrowser::pageLoadHadNetworkError (const juce::String& errorInfo)
{
    if (! ending)
        view.handleNetworkError (errorInfo);

    return false;
}

void ZentrovaWebBrowser::newWindowAttemptingToLoad (const juce::String& newUrl)
{
    if (! ending)
        view.openNewWindow (newUrl);
}
