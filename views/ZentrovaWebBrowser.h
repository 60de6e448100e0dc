#pragma once

#include "platform/WebView.h"

class BrowserView;

/** The embedded web view of a BrowserView: hands every page event to its view. Its engine keeps its
    profile in the data folder's browser folder, which signing out deletes. */
class ZentrovaWebBrowser : public WebView
{
public:
    explicit ZentrovaWebBrowser (BrowserView& owner);

    void heldPageRequested (const juce::String& url, const juce::String& madeFrom) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& newUrl) override;

private:
    BrowserView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaWebBrowser)
};
