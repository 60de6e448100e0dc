#include "tests/support/FakeServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "views/BrowserView.h"
#include "views/RetiredWebBrowsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

constexpr int webWaitMs = 30000;
constexpr int viewsPerRun = 20;
constexpr int viewsAtOnce = 8;

/** A deadlocked deletion never returns to the test: this ends the binary with a message instead of
    leaving it hanging. */
class HangGuard
{
public:
    explicit HangGuard (const char* what)
        : watcher ([this, what]
          {
              std::unique_lock<std::mutex> lock (mutex);

              if (! finished.wait_for (lock, guardTime, [this] { return done; }))
              {
                  std::fprintf (stderr, "Hung: %s\n", what);
                  std::abort();
              }
          })
    {
    }

    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        finished.notify_one();
        watcher.join();
    }

private:
    static constexpr std::chrono::minutes guardTime { 5 };

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};

class WebViewTeardownTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        // Reloads itself as soon as it has loaded, so its helper is always in the middle of sending.
        server.on ("GET", "/busy", FakeReply::text ("<html><body><script>location.reload();</script></body></html>", "text/html"));
    }

    static std::unique_ptr<BrowserView> showLoading (const juce::String& address)
    {
        auto view = std::make_unique<BrowserView>();
        view->setBounds (0, 0, 400, 300);
        view->addToDesktop (0);
        view->loadUrl (juce::URL (address));
        return view;
    }

    static bool hadAnEvent (const BrowserView& view) { return view.getState() != BrowserView::loading; }

    /** Shows a view loading the address, waits for its first page event, and deletes it at once. */
    void deleteRightAfterAnEvent (const juce::String& address)
    {
        auto view = showLoading (address);
        ASSERT_TRUE (waitUntil ([&] { return hadAnEvent (*view); }, webWaitMs));
        view.reset();
    }

    /** Alternates a page that keeps loading with one whose load fails. */
    juce::String addressFor (int index) const
    {
        if (index % 2 == 0)
            return juce::String (server.url()) + "/busy";

        return "http://127.0.0.1:" + juce::String (zentrova::test::unusedLoopbackPort()) + "/page";
    }

    FakeServer server;
};

TEST_F (WebViewTeardownTest, ViewsDeletedRightAfterPageEventsAreDeletedWithoutHanging)
{
    HangGuard guard ("deleting web views right after page events");

    for (int i = 0; i < viewsPerRun; ++i)
        deleteRightAfterAnEvent (addressFor (i));

    EXPECT_TRUE (waitUntil ([] { return RetiredWebBrowsers::getInstance()->getNumRetired() == 0; }, webWaitMs));
}

TEST_F (WebViewTeardownTest, ReleasingAllAtShutdownDeletesViewsThatAreStillBusy)
{
    HangGuard guard ("releasing retired web views");

    std::vector<std::unique_ptr<BrowserView>> views;

    for (int i = 0; i < viewsAtOnce; ++i)
        views.push_back (showLoading (addressFor (i)));

    ASSERT_TRUE (waitUntil ([&] { return std::all_of (views.begin(), views.end(), [] (const auto& v) { return hadAnEvent (*v); }); }, webWaitMs));
    views.clear();
    ASSERT_EQ (RetiredWebBrowsers::getInstance()->getNumRetired(), viewsAtOnce);

    RetiredWebBrowsers::getInstance()->releaseAll();
    EXPECT_EQ (RetiredWebBrowsers::getInstance()->getNumRetired(), 0);
}
}
