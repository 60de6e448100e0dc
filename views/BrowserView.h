#pragma once

// What may end a flow: a navigation of the main frame to a result page, made from a page of the
// store's own or reached by a server redirect from one; a view that takes sign-up tokens counts
// only the pages origin itself. Result pages never load, in any frame, and a refused one is not
// reported. Sub-frames never end a flow; nothing is downloaded; only http and https load.
//
// A result page (ResultPageRule): an address on the pages origin (scheme, host and port, with or
// without userinfo) whose path holds "inapp" as written and whose query has a parameter whose name
// decodes to jc or je in any case ("%6Ac" too). The engine's content rules and handleInAppUrl are
// both made from that one description and compare addresses as the engine writes them (scheme and
// host in lower case, no default port), so every address is either held and reported, or loaded
// and no result. Changed: the content rule was a regular expression of its own and the view read
// the parsed query, and they disagreed on escaped keys, userinfo and the forms of a host.
// A page of the store's own: the pages origin, the origin of the page the owner loaded, or a page
// of the store's web site (https on its domain or a subdomain, or the web site's own origin).
// Changed: the loaded page and a plain-http web site counted by host, so any port or scheme of
// that host made results.
// Every host and origin is read by WebAddress; an address it refuses is no page of the store's.
//
// After server redirects, a result counts only when the request that started the chain was made
// from a page that counts (or was the view's own load) and every address that redirected it counts.
// Who made a load is told by the main frame's own first request (its referrer); a load that sent no
// request, as one sent at once to a result, by the navigations the engine decided for its address
// since the load before, which may come from any frame: two different makers make it unknown, and
// an unknown maker counts for nothing. The view's own load is only the GET of the address it asked
// for, as the engine writes it, with no referrer and started by no link or form; once a page has
// navigated to that address, no load of it is the view's own until the view asks again. Where
// nothing tells (a first request never seen, an address a full list of navigations could not take),
// the maker is unknown. Changed: makers were kept by address alone, written by every frame's
// navigations, so a framed store page could lend its maker to a foreign page's post; a chain of two
// or more redirects was not reported at all; the view's own address was read back from the engine,
// which could still show an earlier load, so the view's own failed load went unreported; any request
// of the own address without a referrer was the view's own, so a foreign page that withheld its
// referrer could post there and end the flow; and a full list of navigations was emptied, which
// could leave a later maker as an address's only one.
// A failed main-frame load ends a flow with its error only by the same rule: the failure of a
// navigation that a foreign page started leaves the flow open on the engine's error page. The end
// of the engine's process that shows the page is the view's own failure.
// The way out of a flow is never shown only on recognising a bad page: each page the main frame
// shows is told (pageShown, then pageFinished once it has loaded, each for the load it belongs to)
// with whether it provably belongs to the flow (showsPageThatCounts): its load counts by the rule of
// result pages, and so does its own address. Any other page (one a foreign page led to, whatever
// its origin; the engine's page about a failed load; one whose maker is unknown), and whatever the
// view does not take (flowLeftOpen), leaves the flow's way out shown: the checkout's Cancel bar, the
// sign-up page's way back. Changed: the way out was hidden for any page at a store address, so a
// foreign page could send the view to a store page that leads nowhere and leave the user without
// it, and the sign-up page had none.
// A page whose address is too long to report is still reported, by its origin alone.
// Changed: such a page was not reported at all, so a foreign page could hide the Cancel bar.

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class ZentrovaWebBrowser;

/** Shows web pages inside the program's window and recognises the result pages with which the
    store's in-app pages end a flow: such a page is never shown, its query becomes the result and
    the listeners are told through the state. */
class BrowserView : public juce::Component,
                    private juce::Timer
{
public:
    enum State
    {
        hidden = 0,
        loading = 1,
        loaded = 2,
        error = 3,
        completed = 4
    };

    /** How long a flow goes without its way out while its load has shown no page (see
        flowLeftOpen). */
    static constexpr int wayOutDelayMs = 3000;

    /** Result keys of the in-app pages. */
    static constexpr const char* completedKey = "jc";
    static constexpr const char* errorKey = "je";

    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void browserStateChanged (int /*previousState*/, int /*newState*/) {}
        virtual void browserClosed() {}
        /** The page asked for a new window with this address. */
        virtual void linkOpened (const juce::String& /*url*/) {}
        virtual void pageFinished (const juce::String& /*url*/) {}
        /** The main frame shows a new page, which may still be loading; pageFinished follows once
            it has. */
        virtual void pageShown (const juce::String& /*url*/) {}
        /** The view took neither a result page nor a failed load that it was sent to, as no page
            that counts made it (or nothing tells who did), or the load showed no page within
            wayOutDelayMs: the flow goes on, and what the view shows may be no page of the flow's. */
        virtual void flowLeftOpen() {}
    };

    BrowserView();
    ~BrowserView() override;

    /** Empties the result and shows the view loading the address, query included. */
    void loadUrl (const juce::URL& url);

    /** Ends the flow's page at once (see WebView::stop: nothing it does afterwards counts), hides a
        visible view and tells the listeners; the result stays. */
    void close();

    /** The value of the error key of the result; empty when there is none. */
    juce::String getError() const;
    const juce::StringPairArray& getResult() const { return result; }
    int getState() const { return state; }
    const juce::URL& getUrl() const { return url; }

    void setState (int newState);

    /** A listener is added once; a null one never. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** True when the main frame's navigation to the address ends the flow: a result page (see
        ResultPageRule), made from a page that counts (see isResultMaker). The result, the decoded
        parameters of its query, and the state are taken from it; the page never loads either way. */
    bool handleInAppUrl (const juce::String& urlText, const juce::String& madeFrom);

    /** Counts only result pages made from the pages origin, as a flow that hands over a token must. */
    void acceptResultsOnlyFromPagesOrigin() { onlyPagesOrigin = true; }

    /** Whether a result page made from this address counts: the pages origin, and unless only it
        counts, the origin of the loaded page or a page of the store's web site. */
    bool isResultMaker (const juce::String& address) const;

    /** The engine's content-rule filters for the result pages (see ResultPageRule). */
    static juce::StringArray resultPageFilters();

    /** The main frame was sent to a held address, made from this page: a result ends the flow
        (see handleInAppUrl), anything else leaves it open. madeByPage: a page made the navigation,
        not the view's own load; a view that takes results only from the pages origin then takes
        one only while it shows a page that counts (see showsPageThatCounts). */
    void handleHeldPage (const juce::String& urlText, const juce::String& madeFrom, bool madeByPage);

    /** The main frame shows a page; countsForTheFlow: its load counts as a result would (see
        showsPageThatCounts). madeByPage: a page made its load, not the view's own load; a view
        that takes results only from the pages origin then counts it only when the page shown
        before counted. pageFinished is told for the page committed last. */
    void handlePageCommitted (const juce::String& urlText, bool countsForTheFlow, bool madeByPage);
    void handlePageFinished (const juce::String& urlText, bool countsForTheFlow);
    void handleNetworkError (const juce::String& errorText);

    /** A failed load that a page which does not count made: the engine shows its error page, and
        the flow stays open. */
    void leaveFailureToPage (const juce::String& errorText, const juce::String& madeFrom);

    /** Whether the page shown provably belongs to the flow: its load was made by the view or by a
        page that counts, every address on its way counts, and so does its own; never the engine's
        own page about a failed load. False until the page the view was sent to is shown. */
    bool showsPageThatCounts() const { return shownPageCounts; }

    /** The embedded browser opens no window itself: an address on the in-app pages host goes to
        the user's browser, and the listeners hear of every one. */
    void openNewWindow (const juce::String& urlText);

    /** Whether openNewWindow hands this address to the user's browser itself, so that a listener
        that opens links does not open it a second time. */
    static bool opensInSystemBrowser (const juce::String& urlText);

    /** Whether the address lies on the in-app pages origin (scheme, host and port). */
    static bool isPagesOrigin (const juce::String& urlText);

    void resized() override;

private:
    void timerCallback() override;
    void leaveFlowOpen();

    juce::ListenerList<Listener> listeners;
    juce::StringPairArray result { true };
    int state = hidden;
    juce::URL url;
    bool onlyPagesOrigin = false;
    bool shownPageCounts = false;
    std::unique_ptr<ZentrovaWebBrowser> browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserView)
};
