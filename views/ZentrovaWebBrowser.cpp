#include "views/ZentrovaWebBrowser.h"

#include "views/BrowserView.h"

#include <pthread.h>
#include <stdlib.h>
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
void installForkedHelperExit()
{
    static const bool installed = pthread_atfork (nullptr, nullptr, skipExitHandlersInChild) == 0;
    juce::ignoreUnused (installed);
}
}

ZentrovaWebBrowser::ZentrovaWebBrowser (BrowserView& owner)
    : juce::WebBrowserComponent ((installForkedHelperExit(), juce::WebBrowserComponent::Options {})),
      view (owner)
{
}

bool ZentrovaWebBrowser::pageAboutToLoad (const juce::String& newUrl)
{
    return ! view.handleInAppUrl (newUrl);
}

void ZentrovaWebBrowser::pageFinishedLoading (const juce::String& url)
{
    if (url == helperStartPage)
        return;

    view.handlePageFinished (url);
}

bool ZentrovaWebBrowser::pageLoadHadNetworkError (const juce::String& errorInfo)
{
    view.handleNetworkError (errorInfo);
    return false;
}

void ZentrovaWebBrowser::newWindowAttemptingToLoad (const juce::String& newUrl)
{
    view.openNewWindow (newUrl);
}
