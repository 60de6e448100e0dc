#include "platform/WebView.h"

#include "platform/MainFrameLoads.h"
#include "platform/RetiredEmbedding.h"
#include "platform/Utf8Text.h"
#include "platform/WebViewHelper.h"
#include "platform/WebViewProcess.h"

namespace
{
constexpr const char* errorPagePrefix = "data:text/plain,";

/** The helper's texts come from web pages: only well-formed text becomes a string. */
bool isText (const std::string& bytes)
{
    return Utf8Text::isWellFormed (bytes.data(), bytes.size());
}

/** The pages a navigation was made through, one a line as the helper sends them. */
juce::StringArray pagesOf (const juce::String& lines)
{
    juce::StringArray pages;

    if (lines.isNotEmpty())
        pages.addTokens (lines, "\n", {});

    return pages;
}

/** A page report's second text: its errorPage line, its status line, then the pages its load was
    made through. A report without them tells nothing of who made the page, nor of its answer. */
struct PageReport
{
    explicit PageReport (const juce::String& text)
        : errorPage (text.upToFirstOccurrenceOf ("\n", false, false) == WebViewHelper::errorPage)
    {
        const auto afterFlag = text.fromFirstOccurrenceOf ("\n", false, false);
        const auto statusLine = afterFlag.upToFirstOccurrenceOf ("\n", false, false);
        const bool complete = afterFlag.containsChar ('\n');

        status = complete && statusLine.length() == statusDigits && statusLine.containsOnly ("0123456789") ? statusLine.getIntValue() : 0;
        madeFrom = complete ? pagesOf (afterFlag.fromFirstOccurrenceOf ("\n", false, false)) : juce::StringArray (MainFrameLoads::unknownMaker);
    }

    /** An HTTP status has three digits; anything else is no answer known. */
    static constexpr int statusDigits = 3;

    bool errorPage;
    int status = 0;
    juce::StringArray madeFrom;
};

/** Where the helper's arguments name the place of the pages' site data. */
constexpr int siteDataArgument = 4;

juce::String backgroundText (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false);
}
}

WebView::WebView (const juce::File& dataFolder, juce::Colour backgroundColour)
    : juce::ComponentMovementWatcher (this),
      background (backgroundColour)
{
    setOpaque (true);
    dataFolder.createDirectory();
    helperArguments = { WebViewHelper::argument, juce::String (WebViewHelper::socketFd), dataFolder.getFullPathName(), backgroundText (background),
                        WebViewHelper::siteDataInProfile };
    startHelper();
}

void WebView::startHelper()
{
    ended = false;
    helperShowedPage = false;
    answering = true;
    process = std::make_unique<WebViewProcess> (helperArguments, [this] (const WebViewChannel::Message& message)
    {
        handleMessage (message);
    });

    // A new helper holds what the one before held, before it loads anything.
    if (heldFilters.isNotEmpty() || framedFilters.isNotEmpty())
        send (WebViewHelper::hold, heldFilters, framedFilters);
}

WebView::~WebView()
{
    // The helper's window leaves the view before the helper is told to end, so the view never shows
    // it closing.
    RetiredEmbedding::retire (std::move (embedded));
    process.reset();
}

void WebView::stop()
{
    ended = true;
    RetiredEmbedding::retire (std::move (embedded));
    process.reset();
}

int WebView::getHelperProcessId() const
{
    return process != nullptr ? process->getProcessId() : -1;
}

void WebView::goToURL (const juce::String& url)
{
    // A helper that died (the engine crashed, or was killed) is replaced by the next page.
    if (ended)
        startHelper();

    send (WebViewHelper::load, url);
}

void WebView::holdAddresses (const juce::StringArray& urlFilters, const juce::StringArray& framedRequests)
{
    heldFilters = urlFilters.joinIntoString ("\n");
    framedFilters = framedRequests.joinIntoString ("\n");
    send (WebViewHelper::hold, heldFilters, framedFilters);
}

// A helper's engine decides where site data lives once, as it starts: one started with the profile
// is replaced.
void WebView::keepSiteDataInEachHelper()
{
    helperArguments.set (siteDataArgument, WebViewHelper::siteDataInMemory);
    stop();
}

void WebView::pageLoadStarted() {}
void WebView::heldPageRequested (const juce::String&, const juce::StringArray&)      {}
void WebView::pageCommitted (const juce::String&, bool, int, const juce::StringArray&)       {}
void WebView::pageFinishedLoading (const juce::String&, bool, int, const juce::StringArray&) {}
bool WebView::pageLoadHadNetworkError (const juce::String&, const juce::StringArray&) { return true; }
void WebView::newWindowAttemptingToLoad (const juce::String&) {}
void WebView::pageAnsweringChanged (bool) {}

void WebView::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void WebView::resized()
{
    if (embedded != nullptr)
        embedded->setBounds (getLocalBounds());
}

void WebView::componentMovedOrResized (bool, bool) {}

void WebView::componentPeerChanged()
{
    showPageWindowWhileShowing();
}

void WebView::componentVisibilityChanged()
{
    showPageWindowWhileShowing();
}

// The framework maps the page's window whenever its component gets a window to live in, and unmaps
// it only when that window goes: a hidden view, or a view inside a hidden page, would leave the
// page over whatever the program shows instead, taking its clicks. Out of the view, the embedding's
// window leaves the program's window; back in, it returns. Before its first page the helper's
// window is an empty area that would cover what the owner shows while the page loads.
void WebView::showPageWindowWhileShowing()
{
    if (embedded == nullptr)
        return;

    const bool inView = embedded->getParentComponent() == this;
    const bool onScreen = isShowing() && helperShowedPage;

    if (onScreen && ! inView)
    {
        addAndMakeVisible (*embedded);
        resized();
    }
    else if (! onScreen && inView)
    {
        removeChildComponent (embedded.get());
    }
}

void WebView::pageShownByHelper()
{
    helperShowedPage = true;
    showPageWindowWhileShowing();
}

void WebView::send (const char* kind, const juce::String& first, const juce::String& second)
{
    if (! ended)
        process->send ({ kind, first.toStdString(), second.toStdString() });
}

void WebView::handleMessage (const WebViewChannel::Message& message)
{
    if (! isText (message.first) || ! isText (message.second))
        return;

    const auto first = juce::String::fromUTF8 (message.first.data(), static_cast<int> (message.first.size()));
    const auto second = juce::String::fromUTF8 (message.second.data(), static_cast<int> (message.second.size()));

    if (message.kind == WebViewHelper::window)
        embedWindow (first);
    else if (message.kind == WebViewHelper::held)
        heldPageRequested (first, pagesOf (second));
    else if (message.kind == WebViewHelper::started)
        pageLoadStarted();
    else if (message.kind == WebViewHelper::committed)
    {
        pageShownByHelper();
        const PageReport page (second);
        pageCommitted (first, page.errorPage, page.status, page.madeFrom);
    }
    else if (message.kind == WebViewHelper::finished)
    {
        const PageReport page (second);
        pageFinishedLoading (first, page.errorPage, page.status, page.madeFrom);
    }
    else if (message.kind == WebViewHelper::failed)
        reportError (first, pagesOf (second));
    else if (message.kind == WebViewHelper::newWindow)
        newWindowAttemptingToLoad (first);
    else if (message.kind == WebViewHelper::answering)
    {
        answering = first == WebViewHelper::answers;
        pageAnsweringChanged (answering);
    }
    else if (message.kind == WebViewProcess::endedKind)
    {
        ended = true;
        RetiredEmbedding::retire (std::move (embedded));
        pageLoadHadNetworkError (helperEndedText, {});
    }
}

void WebView::embedWindow (const juce::String& windowId)
{
    if (embedded != nullptr || ! windowId.containsOnly ("0123456789") || windowId.isEmpty())
        return;

    embedded = std::make_unique<juce::XEmbedComponent> (static_cast<unsigned long> (windowId.getLargeIntValue()), true, false);
    showPageWindowWhileShowing();
}

void WebView::reportError (const juce::String& errorInfo, const juce::StringArray& madeFrom)
{
    if (pageLoadHadNetworkError (errorInfo, madeFrom))
        goToURL (errorPagePrefix + juce::URL::addEscapeChars (errorInfo, false));
}
