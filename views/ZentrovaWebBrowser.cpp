#include "views/ZentrovaWebBrowser.h"

#include "catalogue/User.h"
#include "service/AppDataFolder.h"
#include "ui/Palette.h"
#include "views/BrowserView.h"

namespace
{
constexpr int firstStatus = 100, firstErrorStatus = 400;

/** An answer of 400 and above is the server's page about an error (a proxy's Bad Gateway, a plain
    Not Found), which leads nowhere whoever made its load; a page that no server answered proves
    nothing, and neither does the engine's own page about a failed load. */
bool isAnsweredWithoutError (bool errorPage, int status)
{
    return ! errorPage && status >= firstStatus && status < firstErrorStatus;
}

/** Whether a page made the load, not the view's own load, whose maker is an empty address. */
bool isMadeByPage (const juce::StringArray& madeFrom)
{
    return madeFrom[0].isNotEmpty();
}
}

ZentrovaWebBrowser::ZentrovaWebBrowser (BrowserView& owner)
    : WebView (getAppDataFolder().getChildFile (User::browserDataFolderName), juce::Colour (palette::windowBackground)),
      view (owner)
{
}

int ZentrovaWebBrowser::indexOfForeignPage (const juce::StringArray& madeFrom) const
{
    for (int i = 0; i < madeFrom.size(); ++i)
        if ((i > 0 || madeFrom[i].isNotEmpty()) && ! view.isResultMaker (madeFrom[i]))
            return i;

    return -1;
}

// Every page on the way must count, not only the last: a page that counts could be sent to a
// foreign address that redirects to a result, and a foreign page could post to a store address
// that does.
// The view's own load is made from the address itself.
void ZentrovaWebBrowser::heldPageRequested (const juce::String& url, const juce::StringArray& madeFrom)
{
    const auto foreign = indexOfForeignPage (madeFrom);
    const bool madeByPage = isMadeByPage (madeFrom);
    view.handleHeldPage (url, foreign >= 0 ? madeFrom[foreign] : madeByPage ? madeFrom[0] : url, madeByPage);
}

bool ZentrovaWebBrowser::countsForTheFlow (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom) const
{
    if (! isAnsweredWithoutError (errorPage, status))
        return false;

    auto pages = madeFrom.isEmpty() ? juce::StringArray (juce::String()) : madeFrom;
    pages.add (url);
    return indexOfForeignPage (pages) < 0;
}

void ZentrovaWebBrowser::pageLoadStarted()
{
    view.handleLoadStarted();
}

void ZentrovaWebBrowser::pageCommitted (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom)
{
    view.handlePageCommitted (url, countsForTheFlow (url, errorPage, status, madeFrom), isMadeByPage (madeFrom),
                              isAnsweredWithoutError (errorPage, status));
}

void ZentrovaWebBrowser::pageFinishedLoading (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom)
{
    view.handlePageFinished (url, countsForTheFlow (url, errorPage, status, madeFrom));
}

// A failure ends the flow by the rule of result pages: a foreign page could otherwise end it with
// an error text of its choosing, such as the name of a host it made up.
bool ZentrovaWebBrowser::pageLoadHadNetworkError (const juce::String& errorInfo, const juce::StringArray& madeFrom)
{
    const auto foreign = indexOfForeignPage (madeFrom);

    if (foreign >= 0)
        view.leaveFailureToPage (errorInfo, madeFrom[foreign]);
    else
        view.handleFailedLoad (errorInfo, madeFrom[0], isMadeByPage (madeFrom));

    return false;
}

void ZentrovaWebBrowser::newWindowAttemptingToLoad (const juce::String& newUrl)
{
    view.openNewWindow (newUrl);
}

void ZentrovaWebBrowser::pageAnsweringChanged (bool)
{
    view.handlePageAnswering();
}
