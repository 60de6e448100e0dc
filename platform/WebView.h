#pragma once

#include "platform/WebViewChannel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class WebViewProcess;

/** An embedded web page: a WebKit view in a helper process (see WebViewHelper), embedded as a
    foreign window and driven by messages.

    Page events arrive on the message thread, after the event happened in the helper, and only for
    the main frame. Pages load only over http and https (the view's own address excepted) and never
    download anything. The view can be deleted at any moment: events still on their way are dropped
    and the helper ends on its own, and the engine's processes that show its pages with it.

    The page's window is on the screen exactly while the view is showing and its helper has shown a
    page (the engine's own page about a failed load counts): until then the view shows what lies
    behind it, never an empty window over it. Hidden, or with a parent hidden or taken out of its
    window, the view takes the page's window off the screen, and brings it back once it shows again.
    A new helper, and a stopped view, have shown no page yet. */
class WebView : public juce::Component,
                private juce::ComponentMovementWatcher
{
public:
    /** The engine keeps its cookies and caches in the data folder (see keepSiteDataInEachHelper). */
    WebView (const juce::File& dataFolder, juce::Colour background);
    ~WebView() override;

    /** Loads the page; after the helper ended, a new helper loads it. */
    void goToURL (const juce::String& url);

    /** Addresses that the engine never fetches, in any frame: URL filters of its content rules
        (regular expressions matched case-sensitively against the whole address). A navigation of
        the main frame to one comes to heldPageRequested instead. framedRequests: filters of the
        addresses that no frame inside the page ever reaches, whatever it asks for (a document, a
        script, a picture, a fetch, a beacon...), while the main frame and its page may; while
        there are any, pages start no shared or service workers. Pages loaded afterwards wait until
        the filters are in force. */
    void holdAddresses (const juce::StringArray& urlFilters, const juce::StringArray& framedRequests = {});

    /** From now on each helper keeps the cookies and other data that pages store in its own memory
        only: it starts with none and they end with it, so nothing a page stored before reaches a
        later helper's pages, and the profile in the data folder neither gives any nor takes any.
        A helper running now is ended (see stop), and the next goToURL starts one that keeps
        them so. */
    void keepSiteDataInEachHelper();

    /** Ends the page at once: its window leaves the screen, its helper is told to end, and nothing
        the page does afterwards is reported. The next goToURL starts a new helper. */
    void stop();

    /** The helper's process id, or -1 when it was stopped or could not be started. */
    int getHelperProcessId() const;

    /** The main frame was sent to a held address, which did not load. madeFrom holds the pages
        the navigation was made through: the page that made the navigation that started it (an
        empty text for goToURL, or no pages at all when nothing redirected it; "(unknown)" when
        the engine does not tell), then each address that a server redirected it from. */
    virtual void heldPageRequested (const juce::String& url, const juce::StringArray& madeFrom);
    /** The main frame started a load, whoever made it: the view's own, a page's, or a server's
        refresh. The page it shows, if any, comes to pageCommitted. */
    virtual void pageLoadStarted();
    /** The main frame shows a new page, which may still be loading; errorPage: the engine's own
        page about a failed load, shown at the address that failed. status: the HTTP status with
        which the server answered the page, 0 when none did. madeFrom: the pages its load was made
        through, as for a held address. pageFinishedLoading follows once the page has loaded. An
        address too long to report comes as its origin. */
    virtual void pageCommitted (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom);
    virtual void pageFinishedLoading (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom);
    /** A load of the main frame failed, made through the pages in madeFrom (as for a held address;
        no pages too when the helper itself failed: it ended, or could not hold the addresses).
        True shows the error text as the page. */
    virtual bool pageLoadHadNetworkError (const juce::String& errorInfo, const juce::StringArray& madeFrom);
    /** A page tried to open a window of its own, which never opens. */
    virtual void newWindowAttemptingToLoad (const juce::String& newUrl);
    /** The engine's process that shows the page stopped answering, or answers again (see
        pageAnswers). */
    virtual void pageAnsweringChanged (bool answers);

    /** Whether the engine's process that shows the page answers: one that does not takes no input,
        so nothing on the page takes a click. A new helper's page answers. */
    bool pageAnswers() const { return answering; }

    /** The error a page load reports when the helper ended, or could not start. */
    static constexpr const char* helperEndedText = "The web view's helper process ended.";

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void showPageWindowWhileShowing();
    void pageShownByHelper();
    void startHelper();
    void handleMessage (const WebViewChannel::Message& message);
    void embedWindow (const juce::String& windowId);
    void reportError (const juce::String& errorInfo, const juce::StringArray& madeFrom);
    void send (const char* kind, const juce::String& first = {}, const juce::String& second = {});

    juce::Colour background;
    juce::StringArray helperArguments;
    juce::String heldFilters, framedFilters;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    std::unique_ptr<WebViewProcess> process;
    bool ended = false;
    bool helperShowedPage = false;
    bool answering = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebView)
};
