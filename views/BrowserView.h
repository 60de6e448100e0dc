#pragma once

// What may end a flow: a navigation of the main frame to a result page, made by the view's own load
// or by a page that counts, through addresses that all count. Result pages never load, in any frame,
// and a refused one is not reported; sub-frames never end a flow; nothing is downloaded; only http
// and https load. A page that its server answered with an error (400 and above) makes nothing
// that counts: neither a result nor a failure.
//
// A result page (ResultPageRule): an address on the pages origin (scheme, host and port, with or
// without userinfo) whose path holds "inapp" as written and whose query has a parameter whose name
// decodes to jc or je in any case. The engine's content rules and handleInAppUrl are both made from
// that one description and compare addresses as the engine writes them, so every address is either
// held and reported, or loaded and no result.
//
// An address that counts (isResultMaker): the pages origin; unless the view takes results only from
// it, also the origin of the page the owner loaded and a page of the store's web site (https on its
// domain or a subdomain, or the web site's own origin). Addresses are read by WebAddress; one it
// refuses counts for nothing.
//
// Who made a load: the referrer of the main frame's first request; for a load that sent none, the
// navigations the engine decided for its address since the load before, from any frame, where two
// different makers make it unknown. The view's own load is only the first main-frame load of the
// address it asked for, a GET with no referrer that no link or form started; any later load of that
// address is a page's, however it was made. Where nothing tells (a first request never seen, an
// address that a full list of navigations could not take, a report too large for the channel), the
// maker is unknown, and an unknown maker counts for nothing.
//
// A failed main-frame load ends the flow with its error only by the same rule; otherwise the engine
// shows its error page and the flow stays open. The end of the engine's process that shows the page
// is the view's own failure.
//
// The way out (the checkout's Cancel bar, the sign-up page's way back) hides only while the page
// shown provably belongs to the flow (showsPageThatCounts): its load counts by the rule of result
// pages, its own address counts, its server answered without an error (a status below 400), it
// is no page of the engine's own, and the engine's process that shows it answers. Every other
// page, whatever the view does not take (flowLeftOpen), every load of the main frame that shows no
// page within wayOutDelayMs, whoever made it, and a page whose process stops answering (a script
// that never returns, a frame's included, takes the page's own buttons with it) show the way out;
// a page that answers again hides it only if it counts. A flow that ended waits for no page.
//
// The sign-up view hands over a token, so it also takes a page's result, and counts a page that a
// page made, only while the page shown counts: a store page that a foreign page led to counts for
// nothing, and neither does anything it leads to. In it no frame inside the page reaches the pages
// origin, whatever it asks for (framedRequestFilters: documents, scripts, pictures, fetches,
// beacons, web sockets and every other kind), and no frame starts a worker that outlives it (a
// shared or service worker), whose requests the engine's rules do not take for a frame's. A framed
// store page could break out of its frame, and the main frame's load it makes carries its address
// as the referrer, which nothing tells apart from the page shown; a frame's request could sign the
// store in to another account, whose cookie the page's own requests then carry. The engine tells
// which frame a request comes from, never which frame made a navigation, nor whose session a
// cookie is, so the request is kept from leaving rather than what follows refused. The
// registration needs nothing of the store in a frame, and a foreign widget in it needs nothing of
// the store either. A frame may still send the main frame to a store address (the engine lets it,
// as that is the main frame's own origin): what that shows counts for nothing, so only the way back
// leads on, and whatever it left in the store's session ends with the visit.
//
// Each visit of the sign-up starts with no session of the store: its page loads in a helper of its
// own, whose cookies and other site data live in that helper's memory only (see
// WebView::keepSiteDataInEachHelper). Nothing stored before the visit (a session that a frame or a
// foreign page planted in an earlier visit or in another flow) reaches its own load, and nothing of
// it outlives the visit. The sign-up starts only while the program holds no token, so a store
// session found then would be stale or planted. The other flows keep their cookies and site data in
// the profile, which signing out deletes: what the store's, the payment provider's or the video
// host's pages keep there (a sign-in, a remembered choice) outlives the view.
//
// The checkout counts a store page by its address alone, as the payment provider returns to a store
// page that goes on to the result, and the store itself tells what became of the order once a
// result arrives.
//
// A flow that ends (close) stops its page, whose later doings are never reported, and ends the
// engine's processes that showed it, also one that no longer answers; the page's window is on the
// screen exactly while the view shows (see WebView). A page whose address is too long to report
// is reported by its origin.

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
        Listener::noPageShownInTime). */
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
            that counts made it (or nothing tells who did): the flow goes on, and what the view
            shows may be no page of the flow's. */
        virtual void flowLeftOpen() {}
        /** The load has shown no page within wayOutDelayMs, and the engine never gives up on a
            page that does not answer: the flow needs its way out until a page that counts shows. */
        virtual void noPageShownInTime() {}
        /** The engine's process that shows the page stopped answering, which takes the page's own
            buttons with it, or answers again: see showsPageThatCounts. */
        virtual void pageAnsweringChanged() {}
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

    /** Makes this the flow that hands over a token: counts only result pages made from the pages
        origin, lets no frame inside the page reach it or start a shared or service worker, and
        starts each load with no cookies or other site data, in a helper of its own. */
    void acceptResultsOnlyFromPagesOrigin();

    /** Whether a result page made from this address counts: the pages origin, and unless only it
        counts, the origin of the loaded page or a page of the store's web site. */
    bool isResultMaker (const juce::String& address) const;

    /** The engine's content-rule filters for the result pages (see ResultPageRule). */
    static juce::StringArray resultPageFilters();

    /** The engine's content-rule filters for the addresses that no frame inside the page reaches,
        whatever it asks for: in a view that takes results only from the pages origin, every
        address of it and every web socket on its host and port. */
    juce::StringArray framedRequestFilters() const;

    /** The main frame was sent to a held address, made from this page: a result ends the flow
        (see handleInAppUrl), anything else leaves it open. madeByPage: a page made the navigation,
        not the view's own load; the view then takes it only while the page shown may make one
        (see takesWhatTheShownPageMakes). */
    void handleHeldPage (const juce::String& urlText, const juce::String& madeFrom, bool madeByPage);

    /** The main frame shows a page; countsForTheFlow: its load counts as a result would (see
        showsPageThatCounts). madeByPage: a page made its load, not the view's own load; a view
        that takes results only from the pages origin then counts it only when the page shown
        before counted. answered: its server answered it without an error, and it is no page of
        the engine's own. pageFinished is told for the page committed last. */
    void handlePageCommitted (const juce::String& urlText, bool countsForTheFlow, bool madeByPage, bool answered);
    /** The main frame started a load: unless one is already waiting, the way out shows once
        wayOutDelayMs pass without a page shown (see Listener::noPageShownInTime). */
    void handleLoadStarted();
    void handlePageFinished (const juce::String& urlText, bool countsForTheFlow);
    /** The engine's process that shows the page stopped answering, or answers again. */
    void handlePageAnswering();
    /** A failed load of the main frame, made from this page through addresses that all count: it
        ends the flow with its error by the rule of held pages (see handleHeldPage), and otherwise
        is left to the page. */
    void handleFailedLoad (const juce::String& errorText, const juce::String& madeFrom, bool madeByPage);
    void handleNetworkError (const juce::String& errorText);

    /** A failed load that a page which does not count made: the engine shows its error page, and
        the flow stays open. */
    void leaveFailureToPage (const juce::String& errorText, const juce::String& madeFrom);

    /** Whether the page shown provably belongs to the flow: its load was made by the view or by a
        page that counts, every address on its way counts, and so does its own, and its server
        answered without an error; never the engine's own page about a failed load, nor one whose
        process does not answer. False until the page the view was sent to is shown. */
    bool showsPageThatCounts() const;

    /** The address of the page that the main frame shows; empty until the first shows. */
    const juce::String& getShownUrl() const { return shownUrl; }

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
    /** Whether a result or a failure that the page shown made may end the flow: its server
        answered it without an error, and in a view that takes results only from the pages origin,
        it counts. */
    bool takesWhatTheShownPageMakes() const;
    void leaveFlowOpen();

    juce::ListenerList<Listener> listeners;
    juce::StringPairArray result { true };
    int state = hidden;
    juce::URL url;
    juce::String shownUrl;
    bool onlyPagesOrigin = false;
    bool shownPageCounts = false;
    bool shownPageAnswered = false;
    std::unique_ptr<ZentrovaWebBrowser> browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserView)
};
