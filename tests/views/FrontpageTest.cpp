/*
 * Tests the front page view against a fake HTTP server: each test serves an XML document at the
 * front-page route, builds a Frontpage, and waits until it stops loading before checking its
 * tiles, layout, status label, searches and video playback. SetUp points the service configuration
 * at the fake server through an environment variable and installs a Tweener as current, and
 * TearDown undoes both so later tests do not see them. Video tests put the page into one shared
 * desktop window, and HeldVideoEngine delays an engine's start so a test can look at a tile before
 * its engine is ready.
 */
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/views/TestVideo.h"
#include "ui/SearchTarget.h"
#include "ui/Tweener.h"
#include "views/FrontPageImageItem.h"
#include "views/FrontPageVideoItem.h"
#include "views/Frontpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;
using Bounds = juce::Rectangle<int>;

constexpr const char* frontpagePath = "/storage/app/media/frontpage.xml";

/** A held video engine's start goes on by itself after this, so that a player that starts the
    library on the message thread fails the test instead of hanging it. */
constexpr int holdLimitMs = 60000;

// Builds one front-page item; its img element is left empty, so image tiles made here name no
// picture URL.
std::string tile (const std::string& type, const std::string& title, const std::string& tag = "loops")
{
    return "<item><type>" + type + "</type><title>" + title + "</title><tag>" + tag + "</tag><img></img></item>";
}

// Wraps the items in a frontpage root; an empty list gives a document with no items, which
// StatusTexts serves.
std::string document (const std::vector<std::string>& tiles)
{
    std::string body = "<frontpage>";
    for (const auto& t : tiles)
        body += t;
    return body + "</frontpage>";
}

/** Stands where the main component stands: the search a tile runs arrives here. */
class SearchRecorder : public juce::Component,
                       public SearchTarget
{
public:
    // Appends each search in arrival order, so a test can compare the whole sequence.
    void search (const juce::String& text) override { searches.add (text); }
    juce::StringArray searches;
};

class FrontpageTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        // Tweens started by the components register with this tweener, which StatusTexts inspects.
        Tweener::setCurrent (&tweener);
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        // The reload makes ServiceConfig take up the new variable, so a Frontpage built afterwards
        // fetches from the fake server.
        ServiceConfig::reloadFromEnvironment();
    }

    void TearDown() override
    {
        // The shared window is emptied and taken off the desktop, so the next test starts without
        // it; showOnScreen puts it back when needed.
        screen.removeAllChildren();
        screen.removeFromDesktop();
        Tweener::setCurrent (nullptr);
        // Unsetting and reloading stops later tests from pointing at this test's server.
        unsetenv ("ZENTROVA_API_URL");
        ServiceConfig::reloadFromEnvironment();
        LookAndFeelTest::TearDown();
    }

    // Serves body with the given status, builds a page at 800 by 600, the size the layout table
    // assumes, and waits until it is no longer loading. EXPECT_TRUE is used because gtest's ASSERT
    // macros need a function returning void; a timeout is reported and the page is still returned.
    std::unique_ptr<Frontpage> load (const std::string& body, int status = 200)
    {
        server.on ("GET", frontpagePath, FakeReply::text (body, "application/xml", status));
        auto page = std::make_unique<Frontpage>();
        page->setSize (800, 600);
        EXPECT_TRUE (waitUntil ([&] { return ! page->isLoading(); }));
        return page;
    }

    // Collects the titles of all tiles in order, for comparing with an expected list.
    juce::StringArray titles (const Frontpage& page)
    {
        juce::StringArray all;
        for (int i = 0; i < page.getNumItems(); ++i)
            all.add (page.getItem (i)->getTitle());
        return all;
    }

    /** Puts a component in a window on the screen, where a video tile plays. */
    void showOnScreen (juce::Component& component)
    {
        // The window goes on the desktop once and is shared by every later call in the test, which
        // only adds the component.
        if (! screen.isOnDesktop())
        {
            zentrova::test::ignoreXErrors();
            screen.setSize (screenWidth, screenHeight);
            screen.addToDesktop (0);
            screen.setVisible (true);
        }

        screen.addAndMakeVisible (component);
    }

    /** Serves the test video at videoPath, with its length or in chunks without one. */
    void serveVideo (FakeReply::Transfer transfer = FakeReply::Transfer::fixedLength)
    {
        // The bytes go into a std::string with an explicit size, so zero bytes inside the video do
        // not cut it short.
        const auto video = zentrova::test::makeTestVideo();
        ASSERT_GT (video.getSize(), 0u);
        auto reply = FakeReply::text (std::string (static_cast<const char*> (video.getData()), video.getSize()), "video/x-msvideo");
        reply.transfer = transfer;
        server.on ("GET", videoPath, reply);
    }

    size_t videoRequests() const
    {
        // Counts every recorded request for videoPath; tests clear the record first so the count
        // covers one page only.
        const auto all = server.requests();
        return (size_t) std::count_if (all.begin(), all.end(), [] (const auto& r) { return r.path == videoPath; });
    }

    // The route serveVideo serves and videoRequests counts; tiles name it after server.url().
    static constexpr const char* videoPath = "/media/ball.avi";
    static constexpr int screenWidth = 800, screenHeight = 600;

    Tweener tweener;
    FakeServer server;
    juce::Component screen;
};

/** A video engine whose start waits until the test releases it: a tile made now asks for its video
    before the engine is ready. The worker is released before the engine waits for it, also when a
    test fails early. */
struct HeldVideoEngine
{
    // The start function waits for release, at most holdLimitMs, then returns outcome when it is
    // non-empty, which the held test expects back as the player's error, or starts the real
    // GStreamer engine when it is empty. outcome and release are declared before engine, so they
    // exist before the engine can run its start function.
    explicit HeldVideoEngine (juce::String outcomeToGive)
        : outcome (std::move (outcomeToGive)),
          engine ([this]
                  {
                      release.wait (holdLimitMs);
                      return outcome.isEmpty() ? VideoEngine::startGStreamer() : outcome;
                  })
    {
    }

    // Signals in the destructor body, before any member is destroyed; engine, declared last, is
    // destroyed first, and a start still waiting returns at once.
    ~HeldVideoEngine() { release.signal(); }

    juce::String outcome;
    juce::WaitableEvent release;
    VideoEngine engine;
};

TEST_F (FrontpageTest, LayoutsOfOneToFiveTiles)
{
    // Expected tile bounds on an 800 by 600 page. Two tiles split the height 375 and 225; three
    // split the lower band into two halves of 400; four make a 2 by 2 grid with rows of 352 and
    // 248; five put a full-width row of 272 over two rows of 164, each split 532 and 268, the
    // third row mirrored with its wide tile on the right.
    const std::vector<std::vector<Bounds>> layouts = {
        { { 0, 0, 800, 600 } },
        { { 0, 0, 800, 375 }, { 0, 375, 800, 225 } },
        { { 0, 0, 800, 375 }, { 0, 375, 400, 225 }, { 400, 375, 400, 225 } },
        { { 0, 0, 400, 352 }, { 400, 0, 400, 352 }, { 0, 352, 400, 248 }, { 400, 352, 400, 248 } },
        { { 0, 0, 800, 272 }, { 0, 272, 532, 164 }, { 532, 272, 268, 164 }, { 268, 436, 532, 164 }, { 0, 436, 268, 164 } },
    };

    // Each count loads a fresh page of n image tiles, so layouts[n - 1] holds the expectation for
    // n.
    for (size_t n = 1; n <= layouts.size(); ++n)
    {
        std::vector<std::string> tiles;
        for (size_t i = 0; i < n; ++i)
            tiles.push_back (tile ("image", "Tile " + std::to_string (i)));

        auto page = load (document (tiles));
        ASSERT_EQ (page->getNumItems(), (int) n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ (page->getItem ((int) i)->getBounds(), layouts[n - 1][i]) << n << " tiles, tile " << i;

        // A page that loaded its tiles hides its status label.
        EXPECT_FALSE (page->getStatusLabel().isVisible());
        zentrova::test::saveToGallery (zentrova::test::render (*page), "frontpage-" + juce::String (n) + "-tiles");
    }
}

TEST_F (FrontpageTest, ReadsTheFirstFiveElementsAndSkipsOtherTypes)
{
    // Seven items: the first five are read and the last two ignored. Among those five the audio
    // item is skipped, while Image and IMAGE count as image, so the type is matched without regard
    // to case.
    auto page = load (document ({ tile ("image", "A"), tile ("Image", "B"), tile ("audio", "C"), tile ("IMAGE", "D"),
                                  tile ("image", "E"), tile ("image", "F"), tile ("image", "G") }));
    EXPECT_EQ (titles (*page), juce::StringArray ({ "A", "B", "D", "E" }));

    // Element names are matched without regard to case too, and the root's name is not checked:
    // TYPE, TITLE, Tag and IMG under a Tile inside a root element still make one tile, whose
    // component name is its tag.
    auto mixedCase = load ("<root><Tile><TYPE>image</TYPE><TITLE>Neon</TITLE><Tag>neon tunnels</Tag>"
                           "<IMG>http://127.0.0.1:1/p.png</IMG></Tile></root>");
    ASSERT_EQ (mixedCase->getNumItems(), 1);
    EXPECT_EQ (mixedCase->getItem (0)->getTitle(), "Neon");
    EXPECT_EQ (mixedCase->getItem (0)->getName(), "neon tunnels");
}

TEST_F (FrontpageTest, StatusTexts)
{
    // Serves an empty document so this page's load can finish; the first checks run right after
    // construction, while it is still loading.
    server.on ("GET", frontpagePath, FakeReply::text (document ({}), "application/xml"));
    Frontpage loading;
    EXPECT_EQ (loading.getStatusLabel().getText(), Frontpage::loadingText);
    // The label starts transparent with a tween registered on it, so the loading text fades in
    // rather than showing at once.
    EXPECT_EQ (loading.getStatusLabel().getAlpha(), 0.0f);
    EXPECT_TRUE (tweener.hasTween (&loading.getStatusLabel()));

    // Both a 404 and a 500 reply show the failure text, even though the body is a valid document.
    for (const auto status : { 404, 500 })
    {
        auto failed = load (document ({ tile ("image", "A") }), status);
        EXPECT_EQ (failed->getStatusLabel().getText(), Frontpage::failedText);
        EXPECT_TRUE (failed->getStatusLabel().isVisible());
    }

    // Points the service at a loopback port with nothing listening, so the request cannot connect;
    // the page ends loading with the failure text and no tiles.
    setenv ("ZENTROVA_API_URL", ("http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort())).c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    Frontpage offline;
    ASSERT_TRUE (waitUntil ([&] { return ! offline.isLoading(); }));
    EXPECT_EQ (offline.getStatusLabel().getText(), Frontpage::failedText);
    EXPECT_EQ (offline.getNumItems(), 0);
}

TEST_F (FrontpageTest, NotXmlShowsABlankPage)
{
    // Unparsable content is treated differently from a failed request: no tiles and the status
    // label hidden, not the failure text.
    auto page = load ("this is { not xml");
    EXPECT_EQ (page->getNumItems(), 0);
    EXPECT_FALSE (page->getStatusLabel().isVisible());
}

TEST_F (FrontpageTest, ClickSearchesTheTileTag)
{
    SearchRecorder main;
    // The tag is passed to the search exactly as written, keeping its double space and capitals.
    auto page = load (document ({ tile ("image", "A", "glitch  Loops"), tile ("image", "B", "tunnel") }));
    main.addAndMakeVisible (*page);

    auto* second = page->getItem (1);
    // Asking the tile for the component at a point inside it returns the tile itself, so a click
    // there reaches the tile's own click handling.
    EXPECT_EQ (second->getComponentAt (10, 10), second) << "the picture keeps no click from its tile";
    page->getItem (0)->triggerClick();
    second->triggerClick();
    // The searches may arrive after the clicks return, so the test waits for both; they reach the
    // SearchRecorder that holds the page.
    ASSERT_TRUE (waitUntil ([&] { return main.searches.size() == 2; }));
    EXPECT_EQ (main.searches, juce::StringArray ({ "glitch  Loops", "tunnel" }));
}

TEST_F (FrontpageTest, VideoTilesPlayAndLoop)
{
    const auto video = zentrova::test::makeTestVideo();
    ASSERT_GT (video.getSize(), 0u);
    server.on ("GET", "/media/ball.avi", [video] (const auto&) { return FakeReply::text (std::string (static_cast<const char*> (video.getData()), video.getSize()), "video/x-msvideo"); });

    const auto poster = zentrova::test::makePng (64, 48, juce::Colours::orange);
    server.on ("GET", "/media/ball.png", FakeReply::text (std::string (static_cast<const char*> (poster.getData()), poster.getSize()), "image/png"));

    // The video tile's poster comes from its IMG element; the broken tile, typed Video, names a
    // path the server has no route for, and the refused tile names a local file URL.
    const auto videoTile = "<item><type>video</type><title>Ball</title><tag>ball</tag><vid>" + server.url() + "/media/ball.avi</vid>"
                           "<IMG>" + server.url() + "/media/ball.png</IMG></item>";
    const auto brokenTile = "<item><type>Video</type><title>Broken</title><tag>x</tag><vid>" + server.url() + "/media/missing.avi</vid></item>";
    const auto refusedTile = "<item><type>video</type><title>Local</title><tag>x</tag><vid>file:///etc/passwd</vid></item>";
    auto page = load (document ({ videoTile, brokenTile, refusedTile }));
    ASSERT_EQ (page->getNumItems(), 3);
    // The page goes into the window before any playback check.
    showOnScreen (*page);

    auto& videoItem = dynamic_cast<FrontPageVideoItem&> (*page->getItem (0));
    EXPECT_TRUE (waitUntil ([&] { return videoItem.getPoster().getImage().isValid(); })) << "a video tile's img is its poster";
    auto& player = videoItem.getPlayer();
    // Waits for two frames, copies the current one, then waits for at least two more so the later
    // frame is a different one; the comparison fails if the picture stands still.
    ASSERT_TRUE (waitUntil ([&] { return player.getFramesShown() >= 2; }, webWaitMs)) << player.getError();
    const auto first = player.getCurrentFrame().createCopy();
    const auto shownBefore = player.getFramesShown();
    ASSERT_TRUE (waitUntil ([&] { return player.getFramesShown() > shownBefore + 1; }, webWaitMs));
    EXPECT_FALSE (zentrova::test::imagesEqual (first, player.getCurrentFrame())) << "the picture moves";
    // More than 20 frames and one finished loop show that playback went back to the start.
    EXPECT_TRUE (waitUntil ([&] { return player.getLoopsPlayed() >= 1 && player.getFramesShown() > 20; }, webWaitMs)) << "plays again from the start";
    zentrova::test::saveToGallery (zentrova::test::render (*page), "frontpage-video-tiles");

    // Both the missing video and the refused file URL end in the failed state, yet their tiles
    // stay visible.
    for (int i : { 1, 2 })
    {
        auto& failing = dynamic_cast<FrontPageVideoItem&> (*page->getItem (i)).getPlayer();
        EXPECT_TRUE (waitUntil ([&] { return failing.getState() == VideoPlayer::State::failed; }, webWaitMs)) << i;
        EXPECT_TRUE (page->getItem (i)->isVisible());
    }

    page.reset();
}

TEST_F (FrontpageTest, AVideoTileShowsItsPosterUntilTheEngineIsReadyAndThenPlays)
{
    const auto video = zentrova::test::makeTestVideo();
    ASSERT_GT (video.getSize(), 0u);
    server.on ("GET", "/media/ball.avi", [video] (const auto&) { return FakeReply::text (std::string (static_cast<const char*> (video.getData()), video.getSize()), "video/x-msvideo"); });
    const auto posterColour = juce::Colour (0xff20c040);
    const auto poster = zentrova::test::makePng (64, 48, posterColour);
    server.on ("GET", "/media/ball.png", FakeReply::text (std::string (static_cast<const char*> (poster.getData()), poster.getSize()), "image/png"));

    // Two runs: an empty outcome lets the real engine start and the tile plays; a non-empty
    // outcome is returned as the start's error and the player fails with that text.
    const struct
    {
        const char* engineOutcome;
        VideoPlayer::State after;
    } cases[] = { { "", VideoPlayer::State::playing }, { "no video plug-ins", VideoPlayer::State::failed } };

    for (const auto& c : cases)
    {
        // A held engine is built for each case and handed to the tile, so the tile starts it and
        // that start blocks until release is signalled.
        HeldVideoEngine held (c.engineOutcome);
        auto tile = std::make_unique<FrontPageVideoItem> ("Ball", server.url() + "/media/ball.avi", server.url() + "/media/ball.png", "ball",
                                                          held.engine);
        tile->setSize (160, 120);
        showOnScreen (*tile);
        auto& player = tile->getPlayer();
        const auto showsPoster = [&]
        {
            // Samples the centre column a quarter of the way down the 160 by 120 tile and compares
            // it with the poster colour.
            return zentrova::test::isNear (zentrova::test::render (*tile).getPixelAt (80, 30), posterColour);
        };

        // Before release: the tile has started the engine, the player waits, the poster loads and
        // shows, and no frame has been drawn.
        EXPECT_EQ (held.engine.getState(), VideoEngine::State::starting) << "the tile started the engine";
        EXPECT_EQ (player.getState(), VideoPlayer::State::waiting);
        ASSERT_TRUE (waitUntil ([&] { return tile->getPoster().getImage().isValid(); })) << "the poster arrives while the engine starts";
        EXPECT_TRUE (showsPoster());
        EXPECT_EQ (player.getState(), VideoPlayer::State::waiting);
        EXPECT_EQ (player.getFramesShown(), 0);

        // Releasing lets the start function return; the player then plays or fails according to
        // the case.
        held.release.signal();
        ASSERT_TRUE (waitUntil ([&] { return player.getState() == c.after; }, webWaitMs)) << c.engineOutcome << ": " << player.getError();

        if (c.after == VideoPlayer::State::playing)
        {
            EXPECT_GE (player.getFramesShown(), 1);
            EXPECT_FALSE (tile->getPoster().isVisible());
            // Once the player is playing, the poster is hidden and video frames cover the sampled
            // pixel.
            EXPECT_FALSE (showsPoster()) << "the video covers the poster";
            zentrova::test::saveToGallery (zentrova::test::render (*tile), "frontpage-video-tile-playing");
        }
        else
        {
            // The engine's error reaches the player unchanged, and the poster stays in view.
            EXPECT_EQ (player.getError(), c.engineOutcome);
            EXPECT_TRUE (showsPoster()) << "a video that cannot play leaves the poster";
        }

        tile.reset();
    }
}

TEST_F (FrontpageTest, AVideoTileFetchesItsVideoOnceAndRestsWhileItsPageIsNotShowing)
{
    /** How the shell takes a page off the screen and puts it back. */
    struct Way
    {
        const char* what;
        std::function<void (juce::Component& screen, juce::Component& page)> hide, show;
    };

    // left takes the page out of the window and hides it; hidden only hides it and keeps it in the
    // window. Each show undoes its own hide.
    const Way left { "page left", [] (auto& screen, auto& page) { screen.removeChildComponent (&page); page.setVisible (false); },
                     [] (auto& screen, auto& page) { page.setVisible (true); screen.addAndMakeVisible (page); } };
    const Way hidden { "page hidden", [] (auto&, auto& page) { page.setVisible (false); },
                       [] (auto&, auto& page) { page.setVisible (true); } };

    // Only the fixed-length cases check the request count; the chunked case runs with the page
    // leaving the window.
    const struct
    {
        const char* what;
        FakeReply::Transfer transfer;
        const Way& way;
        /** A reply without a length cannot be seeked in: its video is fetched again on each loop. */
        bool fetchedOnce;
    } cases[] = { { "with a length", FakeReply::Transfer::fixedLength, left, true },
                  { "with a length", FakeReply::Transfer::fixedLength, hidden, true },
                  { "chunked", FakeReply::Transfer::chunked, left, false } };

    // Three loops before hiding show that, with a length, looping keeps reusing the first fetch.
    constexpr int loopsToPlay = 3;

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.what) + ", " + c.way.what;
        // Each case registers its own reply and clears the request record, so the count starts at
        // zero for this page.
        serveVideo (c.transfer);
        server.clearRequests();
        auto page = load (document ({ "<item><type>video</type><title>Ball</title><tag>ball</tag><vid>" + server.url() + videoPath + "</vid></item>" }));
        ASSERT_EQ (page->getNumItems(), 1);
        auto& player = dynamic_cast<FrontPageVideoItem&> (*page->getItem (0)).getPlayer();
        showOnScreen (*page);

        ASSERT_TRUE (waitUntil ([&] { return player.getLoopsPlayed() >= loopsToPlay; }, webWaitMs)) << label << ": " << player.getError();
        EXPECT_FALSE (player.isPaused()) << label;
        if (c.fetchedOnce)
        {
            EXPECT_EQ (videoRequests(), 1u) << label << ": every loop plays from what was fetched";
        }

        // Hiding must pause the player; the loop and frame counts taken once it is paused are the
        // base for the checks after showing.
        c.way.hide (screen, *page);
        ASSERT_TRUE (waitUntil ([&] { return player.isPaused(); }, webWaitMs)) << label;
        const auto loopsWhileHidden = player.getLoopsPlayed();
        const auto framesWhileHidden = player.getFramesShown();

        // Showing resumes at once; the player must then finish another loop and draw more frames
        // than it had while hidden.
        c.way.show (screen, *page);
        EXPECT_FALSE (player.isPaused()) << label;
        ASSERT_TRUE (waitUntil ([&] { return player.getLoopsPlayed() > loopsWhileHidden; }, webWaitMs)) << label << ": plays on once shown, "
                                                                                                    << player.getFramesShown() << " frames";
        EXPECT_GT (player.getFramesShown(), framesWhileHidden) << label;
        if (c.fetchedOnce)
        {
            EXPECT_EQ (videoRequests(), 1u) << label << ": nothing fetched while hidden nor after";
        }

        // Each case's page is destroyed before the next one loads.
        page.reset();
    }
}
}
