#include "views/BrowserView.h"

#include "platform/SystemBrowser.h"
#include "service/QueryParser.h"
#include "service/ServiceConfig.h"
#include "service/WebAddress.h"
#include "views/ResultPageRule.h"
#include "views/ZentrovaWebBrowser.h"

#include <spdlog/spdlog.h>

namespace
{
/** WebKit's text for a load that was cancelled, for instance by a newer navigation
    (WEBKIT_NETWORK_ERROR_CANCELLED): the role the embedded browser's aborted-connection status
    plays on other systems. Such a load is no failure of the page. */
constexpr const char* cancelledLoadText = "Load request cancelled";

ResultPageRule resultPageRule()
{
    return ResultPageRule (ServiceConfig::get().getPagesBaseUrl(), { BrowserView::completedKey, BrowserView::errorKey });
}

WebAddress pagesAddress()
{
    return WebAddress (ServiceConfig::get().getPagesBaseUrl());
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
    // A helper keeps what its pages stored until it ends: a new visit needs a new one.
    if (onlyPagesOrigin)
        browser->stop();

    url = newUrl;
    shownUrl.clear();
    result.clear();
    shownPageCounts = false;
    shownPageAnswered = false;
    setState (loading);
    setVisible (true);
    startTimer (wayOutDelayMs);
    browser->holdAddresses (resultPageFilters(), framedRequestFilters());
    browser->goToURL (url.toString (true));
}

juce::StringArray BrowserView::resultPageFilters()
{
    return resultPageRule().getFilters();
}

void BrowserView::acceptResultsOnlyFromPagesOrigin()
{
    onlyPagesOrigin = true;
    browser->keepSiteDataInEachHelper();
}

// A store page in a frame could break out of it (top.location = location), and the main frame's
// load it makes would carry its address: nothing tells it apart from the page shown. A frame's
// fetch or beacon could sign the store in to another account, whose cookie the page's own requests
// would carry. So in a flow that hands over a token no frame reaches the store at all, nor its web
// sockets, whose addresses have a scheme of their own.
juce::StringArray BrowserView::framedRequestFilters() const
{
    if (! onlyPagesOrigin)
        return {};

    const auto rule = resultPageRule();
    return { rule.getOriginFilter(), rule.getSocketFilter() };
}

// A page left running could still hand over a result once the user has left its flow.
void BrowserView::close()
{
    browser->stop();
    stopTimer();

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

    // A flow that ended needs no way out of a load.
    if (state == completed || state == error)
        stopTimer();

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
    return WebAddress (urlText).hasSameOrigin (pagesAddress());
}

bool BrowserView::isResultMaker (const juce::String& address) const
{
    if (isPagesOrigin (address))
        return true;

    if (onlyPagesOrigin)
        return false;

    return WebAddress (address).hasSameOrigin (WebAddress (url)) || ServiceConfig::get().isStorePage (address);
}

bool BrowserView::handleInAppUrl (const juce::String& urlText, const juce::String& madeFrom)
{
    if (! resultPageRule().matches (urlText))
        return false;

    if (! isResultMaker (madeFrom))
    {
        spdlog::warn ("Refused result page {} made from {}", QueryParser::withoutQuery (urlText).toStdString(),
                      QueryParser::withoutQuery (madeFrom).toStdString());
        return false;
    }

    // The rule holds only addresses whose query names jc or je.
    result = QueryParser::parseUrl (urlText);
    setState (result.containsKey (completedKey) ? completed : error);
    return true;
}

// A page that its server answered with an error leads nowhere, so what its script makes counts for
// nothing in any flow. A page of the pages origin that a foreign page led to does not count either,
// and neither does what its script makes. The checkout takes what its store pages make whatever led
// there, as the payment provider returns to a store page that goes on to the result.
void BrowserView::handleHeldPage (const juce::String& urlText, const juce::String& madeFrom, bool madeByPage)
{
    if (madeByPage && ! takesWhatTheShownPageMakes())
    {
        spdlog::warn ("Refused result page {} made by a page that does not count", QueryParser::withoutQuery (urlText).toStdString());
        leaveFlowOpen();
        return;
    }

    if (! handleInAppUrl (urlText, madeFrom))
        leaveFlowOpen();
}

// Once a page shows, each page shown tells whether the way out shows. A store page that a foreign
// page led to could send the view on to another store page, which a token must not reach through.
void BrowserView::handlePageCommitted (const juce::String& urlText, bool countsForTheFlow, bool madeByPage, bool answered)
{
    stopTimer();
    shownUrl = urlText;
    shownPageAnswered = answered;
    shownPageCounts = countsForTheFlow && (! onlyPagesOrigin || ! madeByPage || shownPageCounts);
    listeners.call ([&urlText] (Listener& l) { l.pageShown (urlText); });
}

// The first load that shows no page starts the wait, and a load that replaces it before a page
// shows does not start it again: a page that keeps going elsewhere never shows the way out away.
void BrowserView::handleLoadStarted()
{
    if (! isTimerRunning())
        startTimer (wayOutDelayMs);
}

bool BrowserView::takesWhatTheShownPageMakes() const
{
    return shownPageAnswered && (! onlyPagesOrigin || shownPageCounts);
}

void BrowserView::handlePageFinished (const juce::String& urlText, bool countsForTheFlow)
{
    shownPageCounts = countsForTheFlow && (! onlyPagesOrigin || shownPageCounts);

    if (state != error)
        setState (loaded);

    listeners.call ([&urlText] (Listener& l) { l.pageFinished (urlText); });
}

void BrowserView::handlePageAnswering()
{
    listeners.call ([] (Listener& l) { l.pageAnsweringChanged(); });
}

// A page that takes no input traps the user as surely as one that never shows.
bool BrowserView::showsPageThatCounts() const
{
    return shownPageCounts && browser->pageAnswers();
}

void BrowserView::handleFailedLoad (const juce::String& errorText, const juce::String& madeFrom, bool madeByPage)
{
    if (madeByPage && ! takesWhatTheShownPageMakes())
        leaveFailureToPage (errorText, madeFrom);
    else
        handleNetworkError (errorText);
}

void BrowserView::handleNetworkError (const juce::String& errorText)
{
    if (errorText == cancelledLoadText)
        return;

    result.set (errorKey, errorText);
    setState (error);
}

void BrowserView::leaveFailureToPage (const juce::String& errorText, const juce::String& madeFrom)
{
    if (errorText == cancelledLoadText)
        return;

    spdlog::warn ("Failed load made from {} left to its page", QueryParser::withoutQuery (madeFrom).toStdString());
    leaveFlowOpen();
}

void BrowserView::timerCallback()
{
    stopTimer();
    listeners.call ([] (Listener& l) { l.noPageShownInTime(); });
}

void BrowserView::leaveFlowOpen()
{
    listeners.call ([] (Listener& l) { l.flowLeftOpen(); });
}

bool BrowserView::opensInSystemBrowser (const juce::String& urlText)
{
    const WebAddress address (urlText);
    return address.isWeb() && address.getHost() == pagesAddress().getHost();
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
