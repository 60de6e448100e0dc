#include "views/ZentrovaWebBrowser.h"

#include "views/BrowserView.h"

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
/** The page the framework's web helper opens before any address is given; no page of ours. */
constexpr const char* helperStartPage = "about:blank";

/** The page a retired browser goes to: an address no page of ours or of the store ever loads, so
    that its end tells the retirement's load apart from any earlier one. */
constexpr const char* retiredPage = "data:text/plain,";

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
      view (&owner)
{
}

void ZentrovaWebBrowser::retire()
{
    view = nullptr;
    notePageEvent();
    goToURL (retiredPage);
}

bool ZentrovaWebBrowser::hasBeenQuietFor (juce::uint32 milliseconds) const
{
    return retiredPageLoaded && juce::Time::getMillisecondCounter() - lastPageEventTime >= milliseconds;
}

void ZentrovaWebBrowser::notePageEvent()
{
    lastPageEventTime = juce::Time::getMillisecondCounter();
}

bool ZentrovaWebBrowser::pageAboutToLoad (const juce::String& newUrl)
{
    notePageEvent();

    if (view == nullptr)
        return newUrl == retiredPage;

    return ! view->handleInAppUrl (newUrl);
}

void ZentrovaWebBrowser::pageFinishedLoading (const juce::String& url)
{
    notePageEvent();

    if (view == nullptr)
        retiredPageLoaded = retiredPageLoaded || url == retiredPage;
    else if (url != helperStartPage)
        view->handlePageFinished (url);
}

bool ZentrovaWebBrowser::pageLoadHadNetworkError (const juce::String& errorInfo)
{
    notePageEvent();

    if (view != nullptr)
        view->handleNetworkError (errorInfo);

    return false;
}

void ZentrovaWebBrowser::newWindowAttemptingToLoad (const juce::String& newUrl)
{
    notePageEvent();

    if (view != nullptr)
        view->openNewWindow (newUrl);
}

void ZentrovaWebBrowser::windowCloseRequest()
{
    notePageEvent();
}
