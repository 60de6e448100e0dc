#include "tests/support/FakeServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebEngineProcesses.h"
#include "tests/ui/UiTestSupport.h"
#include "views/BrowserView.h"
#include "platform/RetiredEmbedding.h"
#include "platform/WebView.h"
#include "platform/WebViewProcess.h"
#include "platform/XEventQueueWatch.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using zentrova::test::helperOf;
using zentrova::test::webWaitMs;

constexpr int viewsPerRun = 10;
constexpr int viewsAtOnce = 8;
constexpr int viewsResized = 3;

const juce::Rectangle<int> embeddedBounds { 0, 0, 400, 300 };
const juce::Rectangle<int> resizedBounds { 0, 0, 420, 320 };

/** A deadlocked deletion never returns to the test: this ends the binary with a message instead of
    leaving it hanging. It guards only the call that could deadlock, never a wait for the engine,
    which a busy machine may make as slow as it likes. */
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

/** Lengthens the time that a helper told to end has before it is killed, for the life of this
    object: a helper that ends meanwhile ended by itself. */
class ScopedEndGrace
{
public:
    explicit ScopedEndGrace (std::chrono::milliseconds grace) : previous (WebViewProcess::getEndGrace())
    {
        WebViewProcess::setEndGrace (grace);
    }

    ~ScopedEndGrace() { WebViewProcess::setEndGrace (previous); }

private:
    std::chrono::milliseconds previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEndGrace)
};

class WebViewTeardownTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        // Reloads itself as soon as it has loaded, so its helper is always in the middle of sending.
        server.on ("GET", "/busy", FakeReply::text ("<html><body><script>location.reload();</script></body></html>", "text/html"));
        server.on ("GET", "/quiet", FakeReply::text ("<html><body>quiet</body></html>", "text/html"));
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

    /** Whether the process is gone and reaped: until it is reaped its id stays ours. */
    static bool hasEnded (int processId)
    {
        return ::kill (processId, 0) != 0 && errno == ESRCH;
    }

    static bool allEnded (const std::vector<int>& processIds)
    {
        return std::all_of (processIds.begin(), processIds.end(), hasEnded);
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

TEST_F (WebViewTeardownTest, ViewsDeletedRightAfterPageEventsEndTheirHelpers)
{
    std::vector<int> helpers;

    for (int i = 0; i < viewsPerRun; ++i)
    {
        auto view = showLoading (addressFor (i));
        ASSERT_TRUE (waitUntil ([&] { return hadAnEvent (*view); }, webWaitMs));
        helpers.push_back (helperOf (*view));
        ASSERT_GT (helpers.back(), 0);
        const HangGuard guard ("deleting a web view right after page events");
        view.reset();
    }

    EXPECT_TRUE (waitUntil ([&] { return allEnded (helpers); }, webWaitMs));
}

TEST_F (WebViewTeardownTest, ViewsDeletedJustAfterTheirWindowWasConfiguredNeverCrash)
{
    // As in the program: every X event that Xlib queues reaches the framework's reader.
    const XEventQueueWatch watch;
    const auto dataFolder = zentrova::test::makeTempFolder ("resized-web-views");

    for (int i = 0; i < viewsResized; ++i)
    {
        auto view = std::make_unique<WebView> (dataFolder, juce::Colours::white);
        view->setBounds (embeddedBounds);
        view->addToDesktop (0);
        view->setVisible (true);
        // The helper's window joins the view once it shows a page.
        view->goToURL (juce::String (server.url()) + "/quiet");
        ASSERT_TRUE (waitUntil ([&] { return view->getNumChildComponents() > 0; }, webWaitMs)) << "view " << i;

        // The helper's window is resized with the view. The framework then asks the server where
        // the pointer is: the window's ConfigureNotify comes before the answer and waits in Xlib's
        // queue, so the watch's turn of the framework's reader, which answers it with a call of
        // the embedding, is queued before the deletion and that call after it.
        view->setBounds (resizedBounds);
        juce::Desktop::getMousePosition();
        juce::MessageManager::callAsync ([&view] { view.reset(); });
        ASSERT_TRUE (waitUntil ([&] { return view == nullptr; })) << "view " << i;
    }

    // The calls queued for the last view run here, not in a later test.
    EXPECT_TRUE (waitUntil ([] { return RetiredEmbedding::countRetiring() == 0; }));
}

TEST_F (WebViewTeardownTest, DeletingNeverWaitsForAHelperThatHangs)
{
    std::vector<std::unique_ptr<BrowserView>> views;
    std::vector<int> helpers;

    for (int i = 0; i < viewsAtOnce; ++i)
    {
        views.push_back (showLoading (addressFor (i)));
        helpers.push_back (helperOf (*views.back()));
    }

    ASSERT_TRUE (waitUntil ([&] { return std::all_of (views.begin(), views.end(), [] (const auto& v) { return hadAnEvent (*v); }); }, webWaitMs));

    // A stopped helper reads nothing and ends nothing: only the kill after the grace period ends it.
    ASSERT_EQ (::kill (helpers.front(), SIGSTOP), 0);
    {
        const HangGuard guard ("deleting web views whose helper hangs");
        views.clear();
    }

    EXPECT_TRUE (waitUntil ([&] { return allEnded (helpers); }, webWaitMs));
}

TEST_F (WebViewTeardownTest, AHelperWhoseSocketClosesEndsAtOnceWhileItsMainThreadIsHeld)
{
    // No helper is killed during this test: one that ends, ends by itself.
    const ScopedEndGrace noKill (std::chrono::hours (1));
    auto view = showLoading (juce::String (server.url()) + "/busy");
    ASSERT_TRUE (waitUntil ([&] { return hadAnEvent (*view); }, webWaitMs));
    const auto helper = helperOf (*view);
    ASSERT_GT (helper, 0);

    // The helper's main thread stops, as one blocked or inside a loop of the engine's own would
    // hold it; its other threads go on. The stop is taken here, so that the reaper never takes it
    // for the helper's end.
    ASSERT_EQ (::ptrace (PTRACE_SEIZE, helper, nullptr, nullptr), 0) << std::strerror (errno);
    ASSERT_EQ (::ptrace (PTRACE_INTERRUPT, helper, nullptr, nullptr), 0) << std::strerror (errno);
    int status = 0;
    ASSERT_EQ (::waitpid (helper, &status, __WALL), helper);
    ASSERT_TRUE (WIFSTOPPED (status));

    {
        const HangGuard guard ("deleting a web view whose helper's main thread is held");
        view.reset();
    }

    const auto ended = waitUntil ([&] { return hasEnded (helper); }, webWaitMs);
    EXPECT_TRUE (ended) << "the helper outlived its socket";

    if (! ended)
        ::kill (helper, SIGKILL);
}

TEST_F (WebViewTeardownTest, AHelperThatDiesShowsAnErrorAndTheNextPageGetsANewOne)
{
    auto view = showLoading (juce::String (server.url()) + "/busy");
    ASSERT_TRUE (waitUntil ([&] { return hadAnEvent (*view); }, webWaitMs));

    const auto helper = helperOf (*view);
    ASSERT_EQ (::kill (helper, SIGKILL), 0);

    ASSERT_TRUE (waitUntil ([&] { return view->getState() == BrowserView::error; }, webWaitMs));
    EXPECT_EQ (view->getError(), WebView::helperEndedText);

    {
        const HangGuard guard ("loading again in a web view whose helper died");
        view->loadUrl (juce::URL (juce::String (server.url()) + "/busy"));
    }

    ASSERT_TRUE (waitUntil ([&] { return view->getState() == BrowserView::loaded; }, webWaitMs));
    EXPECT_NE (helperOf (*view), helper);
    {
        const HangGuard guard ("deleting a web view whose helper died");
        view.reset();
    }
    EXPECT_TRUE (waitUntil ([&] { return hasEnded (helper); }, webWaitMs));
}

TEST_F (WebViewTeardownTest, AStoppedViewTakesThePagesWindowOutAtOnce)
{
    juce::Component window;
    window.setBounds (embeddedBounds);
    window.addToDesktop (0);
    window.setVisible (true);
    WebView view (zentrova::test::makeTempFolder ("stopped-web-view"), juce::Colours::white);
    window.addAndMakeVisible (view);
    view.setBounds (embeddedBounds);
    view.goToURL (juce::String (server.url()) + "/quiet");
    ASSERT_TRUE (waitUntil ([&] { return view.getNumChildComponents() > 0; }, webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::shownWindowsInside (window).empty(); })) << "the page never showed";

    // Still retiring, the embedding lives until the message loop runs again.
    auto* embedding = view.getChildComponent (0);
    view.stop();
    EXPECT_EQ (embedding->getParentComponent(), nullptr) << "the stopped page's embedding stays in the view";
    EXPECT_FALSE (embedding->isShowing());
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::shownWindowsInside (window).empty(); })) << "the stopped page stays on the screen";
    EXPECT_TRUE (waitUntil ([] { return RetiredEmbedding::countRetiring() == 0; }));
}
}
