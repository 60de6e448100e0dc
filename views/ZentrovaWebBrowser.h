#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <sys/types.h>

#include <set>

class BrowserView;

/** The child processes this process has, noted before the framework starts the web helper, so
    that the helper's process id can be told from the others afterwards. */
struct ChildProcessSnapshot
{
    ChildProcessSnapshot();
    static std::set<pid_t> findChildren();

    std::set<pid_t> before;
};

/** The embedded web view of a BrowserView: hands every page event to its view. */
class ZentrovaWebBrowser : private ChildProcessSnapshot,
                           public juce::WebBrowserComponent
{
public:
    explicit ZentrovaWebBrowser (BrowserView& owner);
    ~ZentrovaWebBrowser() override;

    bool pageAboutToLoad (const juce::String& newUrl) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& newUrl) override;

private:
    void endHelper();

    BrowserView& view;
    pid_t helper = 0;
    bool ending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaWebBrowser)
};
