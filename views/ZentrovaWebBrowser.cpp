#include "views/ZentrovaWebBrowser.h"

#include "catalogue/User.h"
#include "service/AppDataFolder.h"
#include "ui/Palette.h"
#include "views/BrowserView.h"

ZentrovaWebBrowser::ZentrovaWebBrowser (BrowserView& owner)
    : WebView (getAppDataFolder().getChildFile (User::browserDataFolderName), juce::Colour (palette::windowBackground)),
      view (owner)
{
}

void ZentrovaWebBrowser::heldPageRequested (const juce::String& url, const juce::String& madeFrom)
{
    view.handleInAppUrl (url, madeFrom);
}

void ZentrovaWebBrowser::pageFinishedLoading (const juce::String& url)
{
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
