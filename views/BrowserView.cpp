#include "views/BrowserView.h"

#include "platform/SystemBrowser.h"
#include "service/QueryParser.h"
#include "service/ServiceConfig.h"
#include "views/ZentrovaWebBrowser.h"

namespace
{
/** The word in the path that marks a page of an in-app flow. */
constexpr const char* inAppPathWord = "inapp";

/** WebKit's text for a load that was cancelled, for instance by a newer navigation
    (WEBKIT_NETWORK_ERROR_CANCELLED): the role the embedded browser's aborted-connection status
    plays on other systems. Such a load is no failure of the page. */
constexpr const char* cancelledLoadText = "Load request cancelled";

juce::URL withoutQueryUrl (const juce::String& urlText)
{
    return juce::URL::createWithoutParsing (QueryParser::withoutQuery (urlText));
}
}

BrowserView::BrowserView()
    : browser (std::make_unique<ZentrovaWebBrowser> (*this))
{
    addAndMakeVisible (*browser);
    setVisible (false);
}

BrowserView::~BrowserView() = default;

void BrowserView::loadUrl (const juce::URL& newUrl)
{
    url = newUrl;
    result.clear();
    setState (loading);
    setVisible (true);
    browser->goToURL (url.toString (true));
}

void BrowserView::close()
{
    if (! isVisible())
        return;

    setState (hidden);
    setVisible (false);
    listeners.call ([] (Listener& l) { l.browserClosed(); });
}

juce::String BrowserView::getError() const
{
    return result.getValue (errorKey, {});
}

void BrowserView::setState (int newState)
{
    if (newState == state)
        return;

    const auto previous = state;
    state = newState;
    resized();
    listeners.call ([previous, newState] (Listener& l) { l.browserStateChanged (previous, newState); });
}

void BrowserView::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void BrowserView::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

bool BrowserView::isPagesOrigin (const juce::String& urlText)
{
    const auto origin = ServiceConfig::getOrigin (withoutQueryUrl (urlText));
    return origin.isNotEmpty() && origin == ServiceConfig::getOrigin (ServiceConfig::get().getPagesBaseUrl());
}

bool BrowserView::handleInAppUrl (const juce::String& urlText)
{
    if (! withoutQueryUrl (urlText).getSubPath (false).contains (inAppPathWord) || ! isPagesOrigin (urlText))
        return false;

    auto parameters = QueryParser::parseUrl (urlText);

    if (! parameters.containsKey (completedKey) && ! parameters.containsKey (errorKey))
        return false;

    result = parameters;
    setState (result.containsKey (completedKey) ? completed : error);
    return true;
}

void BrowserView::handlePageFinished (const juce::String& urlText)
{
    if (state != error)
        setState (loaded);

    listeners.call ([&urlText] (Listener& l) { l.pageFinished (urlText); });
}

void BrowserView::handleNetworkError (const juce::String& errorText)
{
    if (errorText == cancelledLoadText)
        return;

    result.set (errorKey, errorText);
    setState (error);
}

bool BrowserView::opensInSystemBrowser (const juce::String& urlText)
{
    return withoutQueryUrl (urlText).getDomain() == ServiceConfig::get().getPagesBaseUrl().getDomain();
}

void BrowserView::openNewWindow (const juce::String& urlText)
{
    if (opensInSystemBrowser (urlText))
        SystemBrowser::get().open (juce::URL::createWithoutParsing (urlText));

    listeners.call ([&urlText] (Listener& l) { l.linkOpened (urlText); });
}

void BrowserView::resized()
{
    browser->setBounds (getLocalBounds());
}
