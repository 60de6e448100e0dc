/*
 * Exercises the embedded browser view against local fake servers, recording every listener call as
 * a text line and comparing whole sequences. The fixture points the pages address at its server
 * and puts a 400 by 300 view on the desktop. After each test it loads an ordinary page and waits
 * for it to finish, so one test's events never reach the next. The tests cover state changes of
 * ordinary loads, result addresses that end a flow without being fetched, which origins may make
 * results, network failures, the delayed way-out signal, new windows and other schemes, downloads,
 * cookies, the engine's profile folder, and whether the page shows only while the view does.
 */
#include "catalogue/User.h"
#include "service/AppDataFolder.h"
#include "service/QueryParser.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSystemBrowser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/PageGate.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScreenColours.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "views/BrowserView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;


/** Every listener call as one line, in order. */
class EventLog : public BrowserView::Listener
{
public:
    // Lines read like "state 0>1": the previous and new state numbers joined by '>'.
    void browserStateChanged (int previous, int now) override { lines.add ("state " + juce::String (previous) + ">" + juce::String (now)); }
    void browserClosed() override { lines.add ("closed"); }
    void linkOpened (const juce::String& url) override { lines.add ("link " + url); }
    void pageFinished (const juce::String& url) override { lines.add ("finished " + url); }
    void pageShown (const juce::String& url) override { lines.add ("shown " + url); }
    void flowLeftOpen() override { lines.add ("left open"); }

    bool contains (const juce::String& line) const { return lines.contains (line); }
    juce::String text() const { return lines.joinIntoString ("\n"); }

    juce::StringArray lines;
};

/** Opens every link it hears of in the user's browser, as the owners of video and checkout pages do. */
class LinkOpener : public BrowserView::Listener
{
public:
    // Addresses for which opensInSystemBrowser is true are left alone; the rest go to
    // SystemBrowser. A later test shows it refusing file: and javascript: addresses.
    void linkOpened (const juce::String& url) override
    {
        if (! BrowserView::opensInSystemBrowser (url))
            SystemBrowser::get().open (juce::URL::createWithoutParsing (url));
    }
};

// Joins with newlines, the same way EventLog::text does, so whole event sequences compare in one
// expectation.
juce::String lines (std::initializer_list<juce::String> entries)
{
    juce::StringArray made;
    for (const auto& e : entries)
        made.add (e);
    return made.joinIntoString ("\n");
}

std::string page (const std::string& body)
{
    return "<html><body>" + body + "</body></html>";
}

class BrowserViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        setenv ("ZENTROVA_PAGES_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();

        server.on ("GET", "/page", FakeReply::text (page ("ordinary page"), "text/html"));
        server.on ("GET", "/inapp/signup", FakeReply::text (page ("in-app page"), "text/html"));
        // Pages built with PageGate::then wait on this server until the test opens the gate.
        gate.serve (server);

        view.addListener (&log);
        view.setBounds (0, 0, 400, 300);
        // Adding to the desktop does not make the view visible: the first test checks it stays
        // hidden until loadUrl.
        view.addToDesktop (0);
    }

    /** Every test ends on a quiet, finished page, so no event of a test reaches the next one. */
    void TearDown() override
    {
        // Tests may point the pages address elsewhere, so it is restored before settle loads its
        // page from this server.
        setenv ("ZENTROVA_PAGES_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        settle();
        view.removeListener (&log);
        // Unset afterwards so later suites get the configuration's default address.
        unsetenv ("ZENTROVA_PAGES_URL");
        ServiceConfig::reloadFromEnvironment();
    }

    // Builds an address on the fake server, e.g. "/page" becomes the server's url followed by
    // "/page".
    juce::String at (const juce::String& pathAndQuery) const { return juce::String (server.url()) + pathAndQuery; }

    /** Loads an ordinary page and waits until it finished: every event of what came before is in. */
    void settle()
    {
        const auto target = at ("/page");
        const auto before = log.lines.size();
        view.loadUrl (juce::URL (target));
        // The search starts at the log size taken before the load, so an earlier finished line for
        // the same address cannot end the wait.
        ASSERT_TRUE (waitUntil ([&] { return log.lines.indexOf ("finished " + target, false, before) >= 0; }, webWaitMs));
    }

    FakeServer server;
    zentrova::test::PageGate gate;
    EventLog log;
    BrowserView view;
};

TEST_F (BrowserViewTest, OrdinaryPageGoesThroughLoadingToLoadedThenClosesOnce)
{
    EXPECT_EQ (view.getState(), BrowserView::hidden);
    EXPECT_FALSE (view.isVisible());

    const auto target = at ("/page?a=1&b=two");
    view.loadUrl (juce::URL (target));
    EXPECT_TRUE (view.isVisible());
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + target); }, webWaitMs));
    // The query reaches the server unchanged. A page the view loaded itself counts.
    EXPECT_EQ (log.text(), lines ({ "state 0>1", "shown " + target, "state 1>2", "finished " + target }));
    EXPECT_EQ (server.requests().back().rawQuery, "a=1&b=two");
    EXPECT_TRUE (view.showsPageThatCounts());

    // Setting the state the view already has logs nothing. The first close logs "state 2>0" and
    // "closed"; the second logs neither.
    view.setState (BrowserView::loaded);
    view.close();
    view.close();
    EXPECT_EQ (log.text(), lines ({ "state 0>1", "shown " + target, "state 1>2", "finished " + target, "state 2>0", "closed" }));
    EXPECT_FALSE (view.isVisible());
}

TEST_F (BrowserViewTest, AFlowThatEndedWaitsForNoPage)
{
    // The page starts a load of the main frame, to a result, just before the flow ends with it.
    struct WayOut : BrowserView::Listener
    {
        void noPageShownInTime() override { ++heard; }
        int heard = 0;
    } wayOut;

    const auto target = at ("/ends");
    // The page redirects at once to a done address carrying jc, which ends the flow as completed.
    server.on ("GET", "/ends", FakeReply::text (page ("<script>location.href = '" + at ("/inapp/done?jc=1").toStdString() + "';</script>"), "text/html"));
    view.addListener (&wayOut);
    view.loadUrl (juce::URL (target));
    ASSERT_TRUE (waitUntil ([&] { return view.getState() == BrowserView::completed; }, webWaitMs));

    // A busy machine may take longer than the wait to show the first page: only what comes after
    // the end counts. Started now, the timer fires after the view's own wait would have.
    const auto heardBeforeTheEnd = wayOut.heard;
    bool waitedLongEnough = false;
    juce::Timer::callAfterDelay (BrowserView::wayOutDelayMs, [&] { waitedLongEnough = true; });
    ASSERT_TRUE (waitUntil ([&] { return waitedLongEnough; }, webWaitMs));
    // Comparing with the count heard before the end, not with zero, ignores a way-out signal that
    // came during a slow first load.
    EXPECT_EQ (wayOut.heard, heardBeforeTheEnd) << "the way out showed after the flow ended";
    view.removeListener (&wayOut);
}

TEST_F (BrowserViewTest, APageThatKeepsStartingLoadsShowsTheWayOutInTimeOfItsFirst)
{
    // The page starts a load that is never answered three times in each wait, as a page that keeps
    // going elsewhere does: a wait that each load started again would never end while it goes on.
    constexpr int loadIntervalMs = BrowserView::wayOutDelayMs / 3;
    // A busy machine's timers come late, the view's as well as the page's; the view's own load may
    // take longer than the wait too, so only what comes after the page's first load counts.
    constexpr double marginMs = BrowserView::wayOutDelayMs;

    struct WayOut : BrowserView::Listener
    {
        // Uses the same high-resolution counter as the route handler, so signal times and the
        // first load's time compare directly.
        void noPageShownInTime() override { heardAt.push_back (juce::Time::getMillisecondCounterHiRes()); }
        std::vector<double> heardAt;
    } wayOut;

    zentrova::test::ReplyGate never;
    // Shared with the route handler, which runs on the server's side. compare_exchange_strong
    // swaps only while the value is still 0, so it records the first /never request and no later
    // one.
    const auto firstLoad = std::make_shared<std::atomic<double>> (0.0);
    // held answers only after never.open(), so every /never load stays pending and the page never
    // finishes one.
    server.on ("GET", "/never", [firstLoad, held = never.hold (FakeReply::text (page ("answered at last"), "text/html"))] (const auto& request)
    {
        auto none = 0.0;
        firstLoad->compare_exchange_strong (none, juce::Time::getMillisecondCounterHiRes());
        return held (request);
    });
    server.on ("GET", "/restless", FakeReply::text (page ("<script>let loads = 0; const go = function () { location.href = '/never?' + ++loads; };"
                                                          " go(); setInterval (go, " + std::to_string (loadIntervalMs) + ");</script>"), "text/html"));

    // Milliseconds from the first /never request to the first signal at or after it, or -1 if
    // there is none yet. For example, first 1000 and signals at 900 and 1800 give 800.
    const auto heardAfterTheFirstLoad = [&]
    {
        const auto first = firstLoad->load();
        const auto heard = std::find_if (wayOut.heardAt.begin(), wayOut.heardAt.end(), [first] (double at) { return first > 0 && at >= first; });
        return heard != wayOut.heardAt.end() ? *heard - first : -1.0;
    };
    // True once more than wayOutDelayMs plus the margin has passed since that request, so the wait
    // ends even if no signal ever comes.
    const auto pastTheWait = [&] { return firstLoad->load() > 0 && juce::Time::getMillisecondCounterHiRes() - firstLoad->load() > BrowserView::wayOutDelayMs + marginMs; };

    view.addListener (&wayOut);
    view.loadUrl (juce::URL (at ("/restless")));
    // If neither condition comes true, /never was never requested: pastTheWait needs a recorded
    // first load.
    ASSERT_TRUE (waitUntil ([&] { return heardAfterTheFirstLoad() >= 0 || pastTheWait(); }, webWaitMs)) << "the page started no load";
    view.removeListener (&wayOut);
    EXPECT_GE (heardAfterTheFirstLoad(), 0.0) << "no way out while the page keeps starting loads";
    // Loads start every third of the delay, so a wait restarted by each load would never expire.
    // This bound shows the signal is timed from the first load.
    EXPECT_LE (heardAfterTheFirstLoad(), BrowserView::wayOutDelayMs + marginMs);

    // Answered at last, a load ends the page, which would otherwise go on over the next test's.
    never.open();
    ASSERT_TRUE (waitUntil ([&] { return log.text().contains ("finished " + at ("/never")); }, webWaitMs));
}

TEST_F (BrowserViewTest, ThePagesWindowIsOnTheScreenExactlyWhileTheViewShows)
{
    // The view sits in a page component inside a window, so the three ways below hide it at
    // different levels.
    juce::Component window, page;
    BrowserView shown;
    window.setBounds (0, 0, 600, 400);
    window.addAndMakeVisible (page);
    page.setBounds (window.getLocalBounds());
    page.addAndMakeVisible (shown);
    window.addToDesktop (0);
    window.setVisible (true);

    EventLog heard;
    shown.addListener (&heard);
    shown.setBounds (page.getLocalBounds());
    shown.loadUrl (juce::URL (at ("/page")));
    ASSERT_TRUE (waitUntil ([&] { return heard.contains ("finished " + at ("/page")); }, webWaitMs));
    shown.removeListener (&heard);

    // Any native window of the engine found within the window's area means the page is on screen.
    const auto onScreen = [&] { return ! zentrova::test::shownWindowsInside (window).empty(); };
    ASSERT_TRUE (waitUntil (onScreen)) << "the page never showed";

    const std::pair<const char*, std::function<void (bool)>> ways[] = {
        { "the page that holds the view hidden", [&] (bool show) { page.setVisible (show); } },
        { "the view itself hidden", [&] (bool show) { shown.setVisible (show); } },
        { "the page that holds the view taken out of the window",
          [&] (bool show) { show ? window.addAndMakeVisible (page) : window.removeChildComponent (&page); } },
    };

    // Each way hides and then restores, so the next way starts with the page shown again.
    for (const auto& [name, showOrHide] : ways)
    {
        showOrHide (false);
        EXPECT_TRUE (waitUntil ([&] { return ! onScreen(); })) << name << ": the page stays over the window";
        showOrHide (true);
        EXPECT_TRUE (waitUntil (onScreen)) << name << ": the page did not come back";
    }
}

TEST_F (BrowserViewTest, ResultPagesOfThePagesOriginEndTheFlowWithoutLoading)
{
    struct Case
    {
        const char* pathAndQuery;
        int state;
        const char* error;
        juce::StringPairArray result;
    };

    const auto pairs = [] (std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        // Keys compare without case, so the result for "JC=1" matches the expected "jc".
        juce::StringPairArray made (true);
        for (const auto& [key, value] : entries)
            made.set (key, value);
        return made;
    };

    // jc alone ends as completed, je alone as error with its decoded text. jc with je ends as
    // completed yet still reports the error text. A key without a value, like jc in the first
    // case, gets an empty value.
    const Case cases[] = {
        { "/inapp/done?jc&token=abc&expires_in=3600", BrowserView::completed, "", pairs ({ { "jc", "" }, { "token", "abc" }, { "expires_in", "3600" } }) },
        { "/account/inapp?JC=1", BrowserView::completed, "", pairs ({ { "jc", "1" } }) },
        { "/inapp/done?je=user_cancelled", BrowserView::error, "user_cancelled", pairs ({ { "je", "user_cancelled" } }) },
        { "/inapp/done?jc=1&je=late%20failure", BrowserView::completed, "late failure", pairs ({ { "jc", "1" }, { "je", "late failure" } }) },
    };

    for (const auto& c : cases)
    {
        settle();
        log.lines.clear();
        const auto target = at (c.pathAndQuery);
        // Counted before the load: settle adds exactly one request, its own page, so any further
        // request means the result page was fetched.
        const auto requestsBefore = server.requestCount();
        view.loadUrl (juce::URL::createWithoutParsing (target));
        ASSERT_TRUE (waitUntil ([&] { return view.getState() == c.state; }, webWaitMs)) << c.pathAndQuery;

        EXPECT_EQ (view.getResult(), c.result) << c.pathAndQuery;
        EXPECT_EQ (view.getError(), c.error) << c.pathAndQuery;
        // From the settled page the view goes to 1 and straight on to the end state, with no shown
        // or finished line.
        const auto expected = lines ({ "state 2>1", "state 1>" + juce::String (c.state) });
        EXPECT_EQ (log.text(), expected) << c.pathAndQuery;

        settle();
        EXPECT_EQ (server.requestCount(), requestsBefore + 1) << c.pathAndQuery << ": the result page was fetched";
    }
}

TEST_F (BrowserViewTest, PagesThatAreNoResultLoadAsUsual)
{
    // The same server reached as localhost is another origin than the pages address, so its done
    // page loads like any page.
    const auto otherOrigin = "http://localhost:" + juce::String (server.port());
    server.on ("GET", "/inapp/done", FakeReply::text (page ("foreign result"), "text/html"));

    // An in-app page without result keys, and a result page of a foreign origin: its token must
    // never end the flow.
    for (const auto& target : { at ("/inapp/signup?step=2"), otherOrigin + "/inapp/done?jc=1&token=stolen" })
    {
        settle();
        log.lines.clear();
        view.loadUrl (juce::URL::createWithoutParsing (target));
        ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + target); }, webWaitMs)) << target;
        EXPECT_EQ (log.text(), lines ({ "state 2>1", "shown " + target, "state 1>2", "finished " + target }));
        EXPECT_EQ (view.getResult().size(), 0) << target;
    }

    // The word in the host name does not count.
    setenv ("ZENTROVA_PAGES_URL", "https://inapp.pages.example", 1);
    ServiceConfig::reloadFromEnvironment();
    // A host name containing inapp does not count; only an /inapp path on the pages origin ends
    // the flow.
    EXPECT_FALSE (view.handleInAppUrl ("https://inapp.pages.example/done?jc=1", "https://inapp.pages.example/"));
    EXPECT_TRUE (view.handleInAppUrl ("https://inapp.pages.example/inapp?jc=1", "https://inapp.pages.example/"));
    EXPECT_EQ (view.getState(), BrowserView::completed);
}

TEST_F (BrowserViewTest, TheEngineKeepsCookiesInTheProfileFolderOfTheDataFolder)
{
    auto reply = FakeReply::text (page ("cookie page"), "text/html");
    reply.headers.push_back ({ "Set-Cookie", "session=demo; Max-Age=3600; Path=/" });
    server.on ("GET", "/cookie", reply);

    const auto target = at ("/cookie");
    view.loadUrl (juce::URL (target));
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + target); }, webWaitMs));

    // The engine's profile lives in the data folder under User::browserDataFolderName. A non-empty
    // cookies.sqlite there shows the cookie was stored in it.
    const auto profile = getAppDataFolder().getChildFile (User::browserDataFolderName);
    EXPECT_TRUE (waitUntil ([&] { return profile.getChildFile ("cookies.sqlite").getSize() > 0; }, webWaitMs));
}

TEST_F (BrowserViewTest, AViewThatHandsOverATokenStartsEveryLoadWithNoCookie)
{
    auto reply = FakeReply::text (page ("a session"), "text/html");
    reply.headers.push_back ({ "Set-Cookie", "visit=earlier; Max-Age=3600; Path=/" });
    server.on ("GET", "/inapp/session", reply);
    // In this mode each load starts without cookies, so the cookie set by /inapp/session must not
    // reach the /inapp/signup request.
    view.acceptResultsOnlyFromPagesOrigin();

    for (const auto* path : { "/inapp/session", "/inapp/signup" })
    {
        const auto target = at (path);
        view.loadUrl (juce::URL (target));
        ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + target); }, webWaitMs)) << path;
    }

    const auto requests = server.requests();
    // The /inapp/signup request, made after the cookie was set by the first load.
    const auto load = std::find_if (requests.begin(), requests.end(), [] (const auto& r) { return r.path == "/inapp/signup"; });
    ASSERT_NE (load, requests.end());
    EXPECT_FALSE (load->hasHeader ("cookie")) << "the load sent " << load->header ("cookie");
}

TEST_F (BrowserViewTest, NetworkErrorBecomesTheErrorAndStays)
{
    // A loopback port with no listener gives a connection failure instead of a page.
    const auto target = "http://127.0.0.1:" + juce::String (zentrova::test::unusedLoopbackPort()) + "/page";
    view.loadUrl (juce::URL (target));
    ASSERT_TRUE (waitUntil ([&] { return view.getState() == BrowserView::error; }, webWaitMs));
    const auto error = view.getError();
    EXPECT_TRUE (error.isNotEmpty());
    // Even a failed load leaves one entry in the result.
    EXPECT_EQ (view.getResult().size(), 1);

    // The web view ends a failed load with a finished page of its own; the error stays.
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + target); }, webWaitMs));
    EXPECT_EQ (view.getState(), BrowserView::error);

    // A cancelled load is no failure: neither state nor result change.
    view.handleNetworkError ("Load request cancelled");
    EXPECT_EQ (view.getError(), error);
    // 1>3 comes with the failure, before the engine's own error page is shown and finished. The
    // cancelled load adds nothing.
    EXPECT_EQ (log.text(), lines ({ "state 0>1", "state 1>3", "shown " + target, "finished " + target }));
    EXPECT_FALSE (view.showsPageThatCounts()) << "the engine's page about the failure is nobody's";
}

TEST_F (BrowserViewTest, FailedLoadsEndTheFlowOnlyWhenTheViewOrAPageThatCountsMadeThem)
{
    FakeServer foreign ("127.0.0.2");
    // Failures whose text a page chooses: a host name, a closed port, https to a plain port.
    const juce::String failing[] = { "http://payment-blocked.call-support-at-1-555-0100.invalid/page",
                                     "http://127.0.0.2:" + juce::String (zentrova::test::unusedLoopbackPort()) + "/page",
                                     "https://127.0.0.2:" + juce::String (foreign.port()) + "/page" };

    for (const auto& address : failing)
    {
        const auto script = page ("<script>location.href = '" + address.toStdString() + "';</script>");
        foreign.on ("GET", "/fail", FakeReply::text (script, "text/html"));
        server.on ("GET", "/fail", FakeReply::text (script, "text/html"));
        // /via-foreign on the pages server sends the view to the other server's /fail, which sends
        // it on to the failing address. The failure is therefore made by a page that does not
        // count.
        server.on ("GET", "/via-foreign", FakeReply::text (page ("<script>location.href = '" + foreign.url() + "/fail';</script>"), "text/html"));

        // Made by a foreign page: the engine shows its error page, and the flow goes on, left open.
        settle();
        log.lines.clear();
        view.loadUrl (juce::URL (at ("/via-foreign")));
        // Waits for either outcome, so an unwanted error state fails the expectations below
        // instead of timing out.
        ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + address) || view.getState() == BrowserView::error; }, webWaitMs)) << address;
        EXPECT_EQ (view.getState(), BrowserView::loaded) << address;
        EXPECT_EQ (view.getError(), "") << address;
        EXPECT_TRUE (log.contains ("left open")) << address << "\n" << log.text();
        EXPECT_FALSE (view.showsPageThatCounts()) << address;

        // Made by a page of the store, or the view's own load: the failure ends the flow.
        for (const auto& load : { at ("/fail"), address })
        {
            // Each inner load starts from a settled, loaded page, so the previous case's error
            // state cannot satisfy the wait.
            settle();
            view.loadUrl (juce::URL (load));
            ASSERT_TRUE (waitUntil ([&] { return view.getState() == BrowserView::error; }, webWaitMs)) << load << " to " << address;
            EXPECT_NE (view.getError(), "") << load << " to " << address;
        }
    }
}

TEST_F (BrowserViewTest, NewWindowsReachTheUserBrowserOnlyAsWebAddresses)
{
    FakeSystemBrowser systemBrowser;
    LinkOpener opener;
    view.addListener (&opener);

    const auto pagesLink = at ("/offers?id=7");
    const juce::String otherLink = "https://other.example/offer";

    // openNewWindow passes every address to the listeners as a link line, whatever its scheme.
    // Only LinkOpener decides what reaches the system browser.
    for (const auto& link : { pagesLink, otherLink, juce::String ("file:///etc/passwd"), juce::String ("javascript:alert(1)") })
        view.openNewWindow (link);

    // FakeSystemBrowser keeps what it opened apart from what it refused: the web addresses are
    // opened, file: and javascript: refused.
    EXPECT_EQ (systemBrowser.opened.joinIntoString ("\n"), lines ({ pagesLink, otherLink }));
    EXPECT_EQ (systemBrowser.refused.joinIntoString ("\n"), lines ({ "file:///etc/passwd", "javascript:alert(1)" }));
    EXPECT_EQ (log.text(), lines ({ "link " + pagesLink, "link " + otherLink, "link file:///etc/passwd", "link javascript:alert(1)" }));
    view.removeListener (&opener);
}

/** Every file under the folder, with its path. */
std::set<juce::String> filesUnder (const juce::File& folder)
{
    std::set<juce::String> paths;

    // Two passes: the first skips hidden files, the second finds names starting with a dot. The
    // set merges paths found twice.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        paths.insert (entry.getFile().getFullPathName());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, ".*", juce::File::findFiles))
        paths.insert (entry.getFile().getFullPathName());

    return paths;
}

FakeReply attachment (const std::string& fileName, const std::string& type)
{
    auto reply = FakeReply::text ("new bytes from the page", type);
    // Content-Disposition: attachment marks the reply as a file to save under the given name.
    reply.headers.push_back ({ "Content-Disposition", "attachment; filename=\"" + fileName + "\"" });
    return reply;
}

TEST_F (BrowserViewTest, PagesDownloadNothing)
{
    const auto home = zentrova::test::getTestHome();
    const auto downloads = home.getChildFile ("Downloads");
    ASSERT_TRUE (downloads.createDirectory());
    // Each name is pre-written in both home and Downloads with known text, so a download that
    // overwrote either copy would change it.
    const juce::StringArray names { "held-iframe.odt", "held-anchor.odt", "held-direct.odt", "held-octets.bin" };

    for (const auto& name : names)
        for (const auto& folder : { home, downloads })
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("old bytes of " + name));

    server.on ("GET", "/files/iframe", attachment ("held-iframe.odt", "application/vnd.oasis.opendocument.text"));
    server.on ("GET", "/files/anchor", FakeReply::text ("new bytes from the page", "text/plain"));
    server.on ("GET", "/files/direct", attachment ("held-direct.odt", "text/html"));
    server.on ("GET", "/held-octets.bin", FakeReply::text ("new bytes from the page", "application/octet-stream"));
    // The page loads a hidden iframe and clicks a download link. Once the gate opens, it goes on
    // to /page?after=downloads.
    server.on ("GET", "/downloads", FakeReply::text (page ("<iframe style=\"display:none\" src=\"/files/iframe\"></iframe>"
                                                          "<a id=\"save\" download=\"held-anchor.odt\" href=\"/files/anchor\">save</a>"
                                                          "<script>document.getElementById ('save').click();</script>"
                                                          + zentrova::test::PageGate::then ("location.href = '/page?after=downloads';")),
                                                    "text/html"));

    const auto profile = getAppDataFolder().getChildFile (User::browserDataFolderName);
    const auto before = filesUnder (home);
    const auto requested = [&] (const std::string& path)
    {
        const auto requests = server.requests();
        return std::any_of (requests.begin(), requests.end(), [&] (const auto& r) { return r.path == path; });
    };

    // A download cancelled as it starts may never reach the server: the page goes on once it
    // loaded, with its frame.
    view.loadUrl (juce::URL (at ("/downloads")));
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + at ("/downloads")) && requested ("/files/iframe"); }, webWaitMs));
    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + at ("/page?after=downloads")); }, webWaitMs));

    // Loaded directly as the view's own page: an attachment sent as text/html, and a plain octet
    // stream.
    for (const auto* path : { "/files/direct", "/held-octets.bin" })
    {
        view.loadUrl (juce::URL (at (path)));
        ASSERT_TRUE (waitUntil ([&] { return requested (path); }, webWaitMs)) << path;
    }

    // Settling waits until both loads have run their course before the files are checked.
    settle();

    for (const auto& name : names)
        for (const auto& folder : { home, downloads })
            EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "old bytes of " + name) << folder.getChildFile (name).getFullPathName();

    // The engine's own profile holds its caches; nothing else is new.
    for (const auto& path : filesUnder (home))
        if (before.count (path) == 0 && ! juce::File (path).isAChildOf (profile))
            ADD_FAILURE() << "new file " << path;

    EXPECT_NE (view.getState(), BrowserView::error) << view.getError();

    for (const auto& name : names)
        for (const auto& folder : { home, downloads })
            folder.getChildFile (name).deleteFile();
}

TEST_F (BrowserViewTest, AnAddressTooLongToReportIsRefusedAndTheHelperStays)
{
    // A new window and the page itself sent to an address of more than a mebibyte, then on.
    server.on ("GET", "/long", FakeReply::text (page (zentrova::test::PageGate::then ("location.href = '/page?after=long';")
                                                      + "<script>"
                                                        "const tail = 'a'.repeat (1100 * 1024);"
                                                        "window.open ('/page?window=' + tail);"
                                                        "location.href = '/page?page=' + tail;"
                                                        "</script>"),
                                                "text/html"));

    // The log is cleared before the first load, so the sequence starts from state 0.
    log.lines.clear();
    const auto after = at ("/page?after=long");
    view.loadUrl (juce::URL (at ("/long")));
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + at ("/long")) || view.getState() == BrowserView::error; }, webWaitMs));
    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + after) || view.getState() == BrowserView::error; }, webWaitMs));
    // Neither over-long address leaves a line: after /long finishes, only the gated step shows and
    // finishes, and no error is set.
    EXPECT_EQ (log.text(), lines ({ "state 0>1", "shown " + at ("/long"), "state 1>2", "finished " + at ("/long"), "shown " + after, "finished " + after }));
    EXPECT_EQ (view.getError(), "");
}

TEST_F (BrowserViewTest, OtherSchemesThanHttpAndHttpsAreRefusedWithoutEndingTheFlow)
{
    const juce::StringArray targets { "mailto:support@zentrova.test", "tel:+15550100", "ftp://127.0.0.1/file.txt",
                                      "file:///etc/hostname", "data:text/html,<p>data</p>" };

    for (int i = 0; i < targets.size(); ++i)
    {
        const auto path = "/scheme" + juce::String (i);
        const auto after = at ("/page?after=" + juce::String (i));
        // The page asks for its next step before it navigates, which stops what it asks.
        server.on ("GET", path.toStdString(), FakeReply::text (page (zentrova::test::PageGate::then ("location.href = '" + after.toStdString() + "';")
                                                                     + "<script>location.href = '" + targets[i].toStdString() + "';</script>"),
                                                               "text/html"));
        settle();
        log.lines.clear();
        // Each case shuts the gate again because the previous case opened it.
        gate.shut();
        view.loadUrl (juce::URL (at (path)));
        ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + at (path)) || view.getState() == BrowserView::error; }, webWaitMs)) << targets[i];
        gate.open();
        ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + after) || view.getState() == BrowserView::error; }, webWaitMs)) << targets[i];
        // The refused address leaves no line and no state change, and the page's next step loads
        // as usual.
        EXPECT_EQ (log.text(), lines ({ "state 2>1", "shown " + at (path), "state 1>2", "finished " + at (path), "shown " + after, "finished " + after })) << targets[i];
        EXPECT_EQ (view.getResult().size(), 0) << targets[i];
    }
}

TEST_F (BrowserViewTest, ResultPagesCountOnlyWhenMadeFromTheStoresOwnPages)
{
    // Sets the web address for this test only; the reload makes the view read it.
    const zentrova::test::ScopedVariable webSite ("ZENTROVA_WEB_URL", std::string ("https://www.zentrova.com"));
    ServiceConfig::reloadFromEnvironment();
    FakeServer orderHost ("127.0.0.2");
    orderHost.on ("GET", "/order", FakeReply::text (page ("order page"), "text/html"));
    const auto orderPage = juce::String (orderHost.url()) + "/order";
    // The order page on a second host becomes the loaded page, so its origin counts as a result
    // maker, but not in sign-up mode.
    view.loadUrl (juce::URL (orderPage));
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("finished " + orderPage); }, webWaitMs));

    struct Case
    {
        juce::String madeFrom;
        bool counts, countsForSignUp;
    };

    // Each case gives the address a result is made from, whether it counts in general, and whether
    // it counts after acceptResultsOnlyFromPagesOrigin. Besides the pages origin and the loaded
    // page's origin, only https on the web site's domain or its subdomains counts. A user part
    // before '@' is skipped, but a '?' or backslash ends the host, so "a?@host" is host a.
    const Case cases[] = {
        { at ("/card"), true, true },
        { juce::String (server.url()) + "/", true, true },
        { orderPage + "?step=2", true, false },
        { "https://zentrova.com/account", true, false },
        { "https://shop.zentrova.com/", true, false },
        { "http://zentrova.com/account", false, false },
        { "https://zentrova.com.evil.example/", false, false },
        { "https://evilzentrova.com/", false, false },
        { "http://127.0.0.3:" + juce::String (orderHost.port()) + "/order", false, false },
        { "http://127.0.0.2:" + juce::String (server.port()) + "/order", false, false },
        { "https://127.0.0.2:" + juce::String (orderHost.port()) + "/order", false, false },
        { "http://user@127.0.0.2:" + juce::String (orderHost.port()) + "/order", true, false },
        { "http://a?@127.0.0.2:" + juce::String (orderHost.port()) + "/order", false, false },
        { "http://a\\@127.0.0.2:" + juce::String (orderHost.port()) + "/order", false, false },
        { "https://zentrova.com?@127.0.0.2:" + juce::String (orderHost.port()) + "/", true, false },
        { "https://evil.example?@zentrova.com/", false, false },
        { "http://localhost:" + juce::String (server.port()) + "/", false, false },
        { "", false, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (view.isResultMaker (c.madeFrom), c.counts) << c.madeFrom;

    view.acceptResultsOnlyFromPagesOrigin();

    for (const auto& c : cases)
        EXPECT_EQ (view.isResultMaker (c.madeFrom), c.countsForSignUp) << c.madeFrom;

    // A result made from elsewhere changes nothing.
    EXPECT_FALSE (view.handleInAppUrl (at ("/inapp/done?jc=1&token=stolen"), "https://zentrova.com/"));
    EXPECT_EQ (view.getResult().size(), 0);
    EXPECT_EQ (view.getState(), BrowserView::loaded);
}

/** The addresses of requests other than the settling page's. */
juce::StringArray requestedPaths (const FakeServer& server)
{
    // Each entry is path?query; settle's /page requests are skipped so they never change the
    // count.
    juce::StringArray paths;

    for (const auto& request : server.requests())
        if (request.path != "/page")
            paths.add (request.path + "?" + request.rawQuery);

    return paths;
}

TEST_F (BrowserViewTest, EveryAddressIsEitherLoadedAndNoResultOrHeldAndReported)
{
    for (const auto* path : { "/inapp/done", "/INAPP/done" })
        server.on ("GET", path, FakeReply::text (page ("a page of its own"), "text/html"));

    const auto port = juce::String (server.port());
    const auto pages = juce::String (server.url());
    // The same server addressed with a mixed-case host name, so host matching without case can be
    // checked.
    const auto upperCasePages = "http://LocalHost:" + port;

    // pagesBase is the pages address for the case, address the load, and held whether the view
    // must stop it as a result. Held: encoded or upper-case query keys, user info, an upper-case
    // scheme, a backslash for the slash, and a host matching in any case. Loaded: a path that
    // differs in case or encoding, a longer key, an encoded '=', a query after '#', or another
    // spelling of the host.
    struct Case
    {
        juce::String pagesBase, address;
        bool held;
    };

    // Every address reaches the server on 127.0.0.1, also through localhost and IPv4 in IPv6.
    const Case cases[] = {
        { pages, pages + "/inapp/done?jc=1&token=t", true },
        { pages, pages + "/account/inapp?a=1&JE=failed", true },
        { pages, pages + "/inapp/done?%6Ac=1", true },
        { pages, pages + "/inapp/done?J%43", true },
        { pages, pages + "/inapp/done?a&%4a%65=x", true },
        { pages, "http://user:pw@127.0.0.1:" + port + "/inapp/done?jc=1", true },
        { pages, "HTTP://127.0.0.1:" + port + "/inapp/done?jc=1", true },
        { pages, pages + "\\inapp/done?jc=1", true },
        { upperCasePages, "http://localhost:" + port + "/inapp/done?jc=1", true },
        { upperCasePages, "http://LOCALHOST:" + port + "/inapp/done?je=x", true },
        { pages, pages + "/INAPP/done?jc=1", false },
        { pages, pages + "/in%61pp/done?jc=1", false },
        { pages, pages + "/inapp/done?jcx=1", false },
        { pages, pages + "/inapp/done?jc%3D1", false },
        { pages, pages + "/inapp/done#?jc=1", false },
        { pages, pages + "/done?inapp&jc=1", false },
        { pages, "http://localhost:" + port + "/inapp/done?jc=1", false },
        { pages, "http://[::ffff:127.0.0.1]:" + port + "/inapp/done?jc=1", false },
        { upperCasePages, pages + "/inapp/done?jc=1", false },
    };

    for (const auto& c : cases)
    {
        setenv ("ZENTROVA_PAGES_URL", c.pagesBase.toRawUTF8(), 1);
        ServiceConfig::reloadFromEnvironment();
        settle();
        log.lines.clear();
        const auto requestedBefore = requestedPaths (server).size();
        // createWithoutParsing keeps the address exactly as written, with its case, escapes and
        // backslash, for the view to judge.
        view.loadUrl (juce::URL::createWithoutParsing (c.address));

        // The first finished line in the log since it was cleared, or an empty string while there
        // is none.
        const auto finishedLine = [&]
        {
            const auto found = std::find_if (log.lines.begin(), log.lines.end(), [] (const auto& line) { return line.startsWith ("finished "); });
            return found == log.lines.end() ? juce::String() : *found;
        };
        const auto ended = [&] { return view.getState() == BrowserView::completed || view.getState() == BrowserView::error; };
        ASSERT_TRUE (waitUntil ([&] { return finishedLine().isNotEmpty() || ended(); }, webWaitMs)) << c.address;

        // Ending in completed or error means the view held the address instead of loading it.
        const bool held = ended();
        EXPECT_EQ (held, c.held) << c.address << "\n" << log.text();

        if (held)
        {
            // Reported with the decoded query as the result, and never fetched.
            EXPECT_EQ (view.getResult(), QueryParser::parseUrl (c.address)) << c.address;
            // After settling, no new request other than /page: the held address never reached the
            // server.
            settle();
            EXPECT_EQ (requestedPaths (server).size(), requestedBefore) << c.address << ": " << requestedPaths (server).joinIntoString (" ");
        }
        else
        {
            // Loaded as a page; the address the engine shows is no result either.
            const auto shown = finishedLine().fromFirstOccurrenceOf ("finished ", false, false);
            EXPECT_EQ (view.getResult().size(), 0) << c.address;
            EXPECT_GT (requestedPaths (server).size(), requestedBefore) << c.address;
            // Neither the address the engine reports as finished nor the one loaded counts as a
            // result afterwards.
            EXPECT_FALSE (view.handleInAppUrl (shown, pages + "/page")) << shown;
            EXPECT_FALSE (view.handleInAppUrl (c.address, pages + "/page")) << c.address;
        }
    }
}

/** The identifiers of the content-rule sets that the engine keeps in the view's profile. */
juce::StringArray ruleSetFiles()
{
    juce::StringArray names;
    // The engine keeps its compiled content-rule sets in this folder of the view's profile.
    const auto folder = getAppDataFolder().getChildFile (User::browserDataFolderName).getChildFile ("content-rules");

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    // Sorted, so two listings compare equal whatever order the directory returns.
    names.sort (false);
    return names;
}

TEST_F (BrowserViewTest, TheProfileKeepsOneSetOfContentRules)
{
    settle();
    const auto first = ruleSetFiles();
    ASSERT_EQ (first.size(), 1) << first.joinIntoString (" ");
    EXPECT_TRUE (first[0].endsWith ("held")) << first[0];

    // Other pages origins, as tests on random ports have: the set is replaced, never added to.
    for (const auto* host : { "localhost", "127.0.0.2", "127.0.0.3" })
    {
        // The same port on another host gives a different pages origin each time.
        setenv ("ZENTROVA_PAGES_URL", ("http://" + juce::String (host) + ":" + juce::String (server.port())).toRawUTF8(), 1);
        ServiceConfig::reloadFromEnvironment();
        settle();
    }

    EXPECT_EQ (ruleSetFiles(), first);

    // A set that an earlier version kept for other filters goes when a helper starts.
    const auto folder = getAppDataFolder().getChildFile (User::browserDataFolderName).getChildFile ("content-rules");
    // The copy has the current set's identifier plus a suffix; only the current identifier may
    // remain afterwards.
    const auto earlier = folder.getChildFile (first[0] + "-12345");
    ASSERT_TRUE (folder.getChildFile (first[0]).copyFileTo (earlier));
    {
        // Creating another view starts a helper, which removes the extra set. The scope destroys
        // the view before the final listing.
        BrowserView another;
        ASSERT_TRUE (waitUntil ([&] { return ! earlier.exists(); }, webWaitMs)) << ruleSetFiles().joinIntoString (" ");
    }
    EXPECT_EQ (ruleSetFiles(), first);
}
}

TEST_F (BrowserViewTest, APageLoadedWhileTheViewIsHiddenShowsOnlyOnceTheViewShows)
{
    // A colour that nothing of the program draws: where the screen shows it, the page shows.
    const juce::Colour pageColour (0xff1e90ff);
    // Holds the coloured reply until opened, so the screen can be checked after the helper's
    // window arrives but before the page does.
    zentrova::test::ReplyGate gate;
    server.on ("GET", "/coloured", gate.hold (FakeReply::text ("<html><body style=\"margin: 0; background: #" + pageColour.toDisplayString (false).toStdString()
                                                               + "\">coloured page</body></html>", "text/html")));
    juce::Component window, page;
    BrowserView shown;
    window.setBounds (0, 0, 600, 400);
    // addChildComponent adds the page hidden, so the view starts inside an invisible parent.
    window.addChildComponent (page);
    page.setBounds (window.getLocalBounds());
    page.addAndMakeVisible (shown);
    shown.setBounds (page.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);

    // The helper's window, then the page, arrive while the page that holds the view is hidden. The
    // helper sends its window before it asks for the page.
    EventLog heard;
    shown.addListener (&heard);
    shown.loadUrl (juce::URL (at ("/coloured")));
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived.load(); }, webWaitMs));
    // Pumping lets any window the helper sent be handled before the screen is checked.
    zentrova::test::pumpMessages();
    EXPECT_TRUE (zentrova::test::shownWindowsInside (window).empty()) << "the helper's window shows in a hidden view";
    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return heard.contains ("finished " + at ("/coloured")); }, webWaitMs));
    shown.removeListener (&heard);
    EXPECT_TRUE (zentrova::test::shownWindowsInside (window).empty()) << "the page shows in a hidden view";

    page.setVisible (true);
    // Waits until the view's screen area mostly shows the page's colour, which nothing else draws.
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::screenMostlyShows (shown.getScreenBounds(), pageColour); })) << "the page never showed";
}
