#include "views/BrowserView.h"

#include "platform/SystemBrowser.h"
#include "service/QueryParser.h"
#include "service/ServiceConfig.h"
#include "views/ZentrovaWebBrowser.h"

#include <spdlog/spdlog.h>

namespace
{
/** The word in the path that marks a page of an in-app flow. */
constexpr const char* inAppPathWord = "inapp";

/** WebKit's text for a load that was cancelled, for instance by a newer navigation
    (WEBKIT_NETWORK_ERROR_CANCELLED): the role the embedded browser's aborted-connection status
    plays on other systems. Such a load is no failure of the page. */
constexpr const char* cancelledLoadText = "Load request cancelled";

/** Characters that the engine's content-rule expressions give a meaning. */
constexpr const char* expressionCharacters = ".*+?^$()[]{}|\\";

/** After the origin: a path holding the word, then a query with the key jc or je in any case. */
constexpr const char* resultPathAndQuery = "/[^?#]*inapp[^?#]*\\?([^#]*&)?[jJ][cCeE]([=&#].*)?$";

constexpr int httpsPort = 443;
constexpr int httpPort = 80;

juce::URL withoutQueryUrl (const juce::String& urlText)
{
    return juce::URL::createWithoutParsing (QueryParser::withoutQuery (urlText));
}

juce::String escapeExpression (const juce::String& text)
{
    juce::String escaped;

    for (const auto c : text)
    {
        if (juce::CharPointer_ASCII (expressionCharacters).indexOf (c) >= 0)
            escaped << '\\';

        escaped << juce::String::charToString (c);
    }

    return escaped;
}

/** The origin as the engine writes addresses: without the scheme's default port. */
juce::String canonicalOrigin (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();
    const auto port = url.getPort();
    const auto defaultPort = scheme == "https" ? httpsPort : httpPort;
    return scheme + "://" + ServiceConfig::getHost (url.toString (false)) + (port == 0 || port == defaultPort ? juce::String() : ":" + juce::String (port));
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
    browser->holdAddresses (resultPageFilters());
    browser->goToURL (url.toString (true));
}

juce::StringArray BrowserView::resultPageFilters()
{
    const auto& pages = ServiceConfig::get().getPagesBaseUrl();

    if (ServiceConfig::getOrigin (pages).isEmpty())
        return {};

    return { "^" + escapeExpression (canonicalOrigin (pages)) + resultPathAndQuery };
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

bool BrowserView::isResultMaker (const juce::String& address) const
{
    if (isPagesOrigin (address))
        return true;

    if (onlyPagesOrigin || ! ServiceConfig::isAcceptableServiceUrl (address))
        return false;

    const auto host = ServiceConfig::getHost (address);
    return host.isNotEmpty() && (host == ServiceConfig::getHost (url.toString (false)) || ServiceConfig::get().isStoreHost (host));
}

bool BrowserView::handleInAppUrl (const juce::String& urlText, const juce::String& madeFrom)
{
    if (! withoutQueryUrl (urlText).getSubPath (false).contains (inAppPathWord) || ! isPagesOrigin (urlText))
        return false;

    auto parameters = QueryParser::parseUrl (urlText);

    if (! parameters.containsKey (completedKey) && ! parameters.containsKey (errorKey))
        return false;

    if (! isResultMaker (madeFrom))
    {
        spdlog::warn ("Refused result page {} made from {}", QueryParser::withoutQuery (urlText).toStdString(),
                      QueryParser::withoutQuery (madeFrom).toStdString());
        return false;
    }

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
