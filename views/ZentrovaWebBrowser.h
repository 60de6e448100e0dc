#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class BrowserView;

/** The embedded web view of a BrowserView: hands every page event to its view, until it is retired. */
class ZentrovaWebBrowser : public juce::WebBrowserComponent
{
public:
    explicit ZentrovaWebBrowser (BrowserView& owner);

    /** Cuts the browser off its view for good and sends it to a blank page of its own; from now on
        it refuses every other page. */
    void retire();

    /** Whether the retired browser's blank page has loaded and no page event came for this long. */
    bool hasBeenQuietFor (juce::uint32 milliseconds) const;

    bool pageAboutToLoad (const juce::String& newUrl) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& newUrl) override;
    void windowCloseRequest() override;

private:
    void notePageEvent();

    BrowserView* view;
    bool retiredPageLoaded = false;
    juce::uint32 lastPageEventTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaWebBrowser)
};
