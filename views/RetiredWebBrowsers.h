#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

class ZentrovaWebBrowser;

/** Deletes web views that their owners gave up, once deleting them cannot hang the program.

    The framework's web view hands each event of its helper process to the message thread and
    blocks its reading thread until that event has run, while deleting the view waits on the message
    thread for the reading thread to end: a view deleted just as an event arrives deadlocks. A
    retired view is therefore sent to a blank page and deleted only once that page has loaded and
    the view has stayed quiet, always from a fresh message so that every event already posted has
    run first. */
class RetiredWebBrowsers : private juce::Timer,
                           public juce::DeletedAtShutdown
{
public:
    RetiredWebBrowsers();
    ~RetiredWebBrowsers() override;

    /** Takes the browser off its parent, hides it and deletes it once it is quiet. */
    void retire (std::unique_ptr<ZentrovaWebBrowser> browser);

    /** Deletes every retired browser now, each once it is quiet or has had its longest wait, running
        the queued messages meanwhile so that no view's reading thread stays blocked. */
    void releaseAll();

    int getNumRetired() const { return static_cast<int> (retired.size()); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RetiredWebBrowsers)

private:
    struct Retired
    {
        std::unique_ptr<ZentrovaWebBrowser> browser;
        juce::uint32 since = 0;
    };

    void timerCallback() override;

    /** Deletes the first retired browser that may go; false when none may. */
    bool deleteOneReady();

    std::vector<Retired> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetiredWebBrowsers)
};
