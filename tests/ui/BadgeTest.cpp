/*
 * Tests the badge table, which BadgeManager fetches as XML from a fake server, and how badges
 * draw. The fixture tests check parsing, duplicate tags, tag case and colours. The other tests
 * check that the list is fetched only once and that broken replies leave the table empty with no
 * notice. Badge drawing is tested through BadgeImageCache, which is cleared before and after each
 * test so that no cached picture carries over from one test to the next.
 */
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BadgeImageCache.h"
#include "ui/BadgeManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

constexpr const char* badgesPath = "/storage/app/media/badges.xml";

// The fixture file lies in the folder the build passes in as ZENTROVA_TEST_DATA_DIR.
std::string readFixture()
{
    return juce::File (ZENTROVA_TEST_DATA_DIR).getChildFile ("badges.xml").loadFileAsString().toStdString();
}

// Counts notices, so a test can check how many times a listener was told.
class CountingListener : public BadgeManager::Listener
{
public:
    void badgesChanged() override { ++changes; }
    int changes = 0;
};

class BadgeManagerTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        // The manager reads the API address from the environment, so it has to be reloaded after
        // each change to point at this test's fake server.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        BadgeImageCache::clear();
        // The listener is added twice and a null is added as well. The first test expects exactly
        // one notice, so the manager must not tell a listener twice and must never call the null
        // entry.
        manager.addListener (&listener);
        manager.addListener (&listener);
        manager.addListener (nullptr);
    }

    void TearDown() override
    {
        manager.removeListener (&listener);
        BadgeImageCache::clear();
        LookAndFeelTest::TearDown();
    }

    void fetchAndWait()
    {
        manager.fetchBadges();
        // The wait needs both the single request and a notice, since the table is filled in later
        // than the reply arrives.
        ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1 && listener.changes > 0; }, 5000));
    }

    FakeServer server;
    BadgeManager manager;
    CountingListener listener;
};

TEST_F (BadgeManagerTest, ParsesTheFixtureWithItsColourDuplicateAndCaseRules)
{
    server.on ("GET", badgesPath, FakeReply::text (readFixture(), "application/xml"));
    fetchAndWait();

    EXPECT_EQ (listener.changes, 1) << "each listener is told once";
    // Entries keep the file's order, including both entries for the tag "new".
    const auto& entries = manager.getEntries();
    ASSERT_EQ (entries.size(), 6u);

    struct Expected
    {
        const char* tag;
        const char* label;
        juce::uint32 colour;
    };

    const std::vector<Expected> expected {
        { "new", "NEW", 0xffe5484d },
        { "new", "SECOND NEW", 0xff00ff00 },
        { "sale", "SALE", 0xff3a7bd5 },            // element names in capitals
        { "hash", "HASH", 0x00abcdef },            // "#" and six digits: fully transparent
        { "unlabelled", "", 0xff112233 },          // "x" skipped; no label: empty
        { "long", "LIMITED EDITION FOR A SHORT TIME", 0xff445566 },   // nine digits: the low 32 bits
    };

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The index is streamed into the failure message so it shows which entry failed.
        EXPECT_EQ (entries[i].tag, expected[i].tag) << i;
        EXPECT_EQ (entries[i].label, expected[i].label) << i;
        EXPECT_EQ (entries[i].colour, expected[i].colour) << i;
    }

    const auto badge = manager.createBadge ("new");
    ASSERT_NE (badge, nullptr);
    // With two entries for one tag, createBadge takes the earlier one.
    EXPECT_EQ (badge->getText(), "NEW") << "the first of two entries with one tag";
    EXPECT_EQ (manager.createBadge ("NEW"), nullptr) << "tags match in letter case";
    EXPECT_EQ (manager.createBadge ("absent"), nullptr);
    EXPECT_EQ (server.requests().front().path, badgesPath);
}

// After a first fetch, calling fetchBadges again sends no request and leaves the six entries in
// place.
TEST_F (BadgeManagerTest, ASecondFetchDoesNothing)
{
    server.on ("GET", badgesPath, FakeReply::text (readFixture(), "application/xml"));
    fetchAndWait();
    manager.fetchBadges();
    zentrova::test::pumpMessages();

    EXPECT_EQ (server.requestCount(), 1u);
    EXPECT_EQ (manager.getEntries().size(), 6u);
}

TEST_F (BadgeManagerTest, BrokenOrMissingFilesLeaveTheTableEmptyWithoutNotice)
{
    for (const auto& reply : { FakeReply::text ("<badges><badge><tag>x</tag>", "application/xml"),
                               FakeReply::text ("not xml at all", "text/plain"),
                               FakeReply::text ("", "application/xml"),
                               FakeReply::text ("<html>missing</html>", "text/html", 404) })
    {
        // Each reply gets its own server and manager, so the state left by one broken reply cannot
        // affect the next.
        FakeServer broken;
        broken.on ("GET", badgesPath, reply);
        setenv ("ZENTROVA_API_URL", broken.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();

        BadgeManager fresh;
        CountingListener told;
        fresh.addListener (&told);
        fresh.fetchBadges();
        ASSERT_TRUE (waitUntil ([&] { return broken.requestCount() == 1; }));
        // The result is not checked: these 300 ms are only a window in which a notice that should
        // not come could arrive.
        zentrova::test::waitUntil ([&] { return told.changes > 0; }, 300);

        EXPECT_EQ (told.changes, 0);
        EXPECT_TRUE (fresh.getEntries().empty());
        EXPECT_EQ (fresh.createBadge ("x"), nullptr);
        fresh.removeListener (&told);
    }
}

// Hex digits are shifted in one by one and any other character is skipped. Six digits leave alpha
// at zero, more than eight keep the low 32 bits ("123456789" gives 0x23456789), and no digits give
// 0.
TEST (BadgeColour, HexadecimalDigitsShiftedIn)
{
    const std::vector<std::pair<const char*, juce::uint32>> cases {
        { "ffe5484d", 0xffe5484d }, { "#abcdef", 0x00abcdef }, { "FF-00-00-FF", 0xff0000ff },
        { "", 0 }, { "zz", 0 }, { "123456789", 0x23456789 }, { " ff 10 20 30 ", 0xff102030 },
    };

    for (const auto& [text, colour] : cases)
        EXPECT_EQ (BadgeManager::parseColour (text), colour) << text;
}

class BadgeDrawingTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        BadgeImageCache::clear();
    }

    void TearDown() override
    {
        BadgeImageCache::clear();
        LookAndFeelTest::TearDown();
    }

    /** A tile-sized area with the badge at its top-right corner, as a tile places it. */
    static juce::Image drawBadge (Badge& badge)
    {
        // A tile 200 wide with a 70-by-70 badge at x 130 puts the badge's right edge exactly on
        // the tile's right edge.
        juce::Component tile;
        tile.setSize (200, 150);
        tile.addAndMakeVisible (badge);
        badge.setBounds (130, 0, 70, 70);
        return zentrova::test::render (tile, juce::Colours::black);
    }
};

TEST_F (BadgeDrawingTest, RibbonInItsColourWithTheLighterEnd)
{
    // 255 - 255 x 5/7 = 72.86, truncated to 72.
    EXPECT_EQ (Badge::lighten (juce::Colour (0xff000000)).getARGB(), 0xff484848u);
    // Alpha is kept at 0x80, red is already at 255 and stays there, and the zero channels rise to
    // 0x48 as in the black case.
    EXPECT_EQ (Badge::lighten (juce::Colour (0x80ff0000)).getARGB(), 0x80ff4848u);

    const auto ribbon = Badge::renderRibbon ("NEW", juce::Colour (0xff0000ff));
    // The ribbon is drawn as a 200-by-200 picture; its far corner lies off the diagonal band.
    EXPECT_EQ (ribbon.getBounds(), juce::Rectangle<int> (200, 200));
    EXPECT_EQ (ribbon.getPixelAt (199, 199).getAlpha(), 0) << "transparent off the band";
    // More than 500 opaque, strongly blue pixels show the band in the given colour.
    EXPECT_GT (zentrova::test::countPixels (ribbon, [] (juce::Colour c) { return c.getAlpha() == 255 && c.getBlue() > 200 && c.getRed() < 120; }), 500);
}

TEST_F (BadgeDrawingTest, ASecondBadgeWithTheSameTextShowsTheFirstColour)
{
    Badge red ("SALE", juce::Colours::red);
    Badge green ("SALE", juce::Colours::green);
    // The cache keys its pictures by text alone, so the second "SALE" badge reuses the first
    // badge's red picture.
    EXPECT_EQ (BadgeImageCache::size(), 1);

    const auto picture = drawBadge (green);
    // Drawing the green badge gives red pixels and no green ones.
    const auto reddish = zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120; });
    const auto greenish = zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getGreen() > 100 && c.getRed() < 80; });
    EXPECT_GT (reddish, 200);
    EXPECT_EQ (greenish, 0);

    bool takesClicks = true, childrenTakeClicks = true;
    // The badge takes no clicks, for itself or its children, so clicks go through to whatever lies
    // under it.
    green.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (childrenTakeClicks);
}

TEST_F (BadgeDrawingTest, AnEmptyTextDrawsNothing)
{
    Badge empty ({}, juce::Colours::red);
    EXPECT_EQ (zentrova::test::countNonBackgroundPixels (drawBadge (empty)), 0);
}
}
