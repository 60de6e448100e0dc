#pragma once

#include "platform/WebView.h"

class BrowserView;

/** The embedded web view of a BrowserView: hands every page event to its view. Its engine keeps its
    profile in the data folder's browser folder, which signing out deletes; a view that hands over a
    token keeps its pages' site data in each helper instead (see BrowserView). */
class ZentrovaWebBrowser : public WebView
{
public:
    explicit ZentrovaWebBrowser (BrowserView& owner);

    void pageLoadStarted() override;
    void heldPageRequested (const juce::String& url, const juce::StringArray& madeFrom) override;
    void pageCommitted (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom) override;
    void pageFinishedLoading (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo, const juce::StringArray& madeFrom) override;
    void newWindowAttemptingToLoad (const juce::String& newUrl) override;
    void pageAnsweringChanged (bool answers) override;

private:
    /** The first of the pages a navigation was made through that does not count for the flow, or
        -1 when all count: the page that made it must be a result maker or the view's own load (an
        empty text), and so must every address that redirected it. */
    int indexOfForeignPage (const juce::StringArray& madeFrom) const;

    /** Whether a page shown belongs to the flow: no page of the engine's own, answered by its server
        without an error, made as a result that counts must be, and itself a page that counts. */
    bool countsForTheFlow (const juce::String& url, bool errorPage, int status, const juce::StringArray& madeFrom) const;

    BrowserView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaWebBrowser)
};
