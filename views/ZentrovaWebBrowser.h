#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class BrowserView;

/** The embedded web view of a BrowserView: hands every page event to its view. */
class ZentrovaWebBrowser : public juce::WebBrowserComponent
{
public:
    explicit ZentrovaWebBrowser (BrowserView& owner);

    bool pageAboutToLoad (const juce::String& newUrl) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& newUrl) override;

private:
    BrowserView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaWebBrowser)
};
