/*
 * Tests SpriteImage against a fake server that serves a generated two-row PNG sheet, plus a route
 * that answers 404. Each of the sheet's ten frames is filled with its own hue. The fixture sizes
 * the sprite to one frame, so its centre pixel shows whichever frame is current. The tests load a
 * sheet by URL and wait for loading to end before checking frames, playback, caching and retry
 * limits. Static tests cover frame rectangles, 16:9 destinations, whole-row frame counting and the
 * icon strip.
 */
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Icon.h"
#include "ui/ImageCacheFolder.h"
#include "ui/SpriteImage.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

constexpr int frameCount = 10;

juce::Colour frameColour (int frame)
{
    // Hue steps evenly over the full circle by frame, so frame 0 is hue 0 and frame 5 is hue 0.5,
    // and no two of the ten frames share a colour.
    return juce::Colour::fromHSV ((float) frame / frameCount, 1.0f, 1.0f, 1.0f);
}

/** A sheet of two rows whose frames are each filled with a colour of their own. */
std::string makeSheet()
{
    // The sheet is framesPerRow frames wide and two rows tall. It starts cleared, so only the
    // painted frames carry colour.
    juce::Image sheet (juce::Image::ARGB, SpriteImage::frameWidth * SpriteImage::framesPerRow,
                       SpriteImage::frameHeight * 2, true);
    juce::Graphics g (sheet);

    for (int frame = 0; frame < frameCount; ++frame)
    {
        g.setColour (frameColour (frame));
        g.fillRect (SpriteImage::getFrameArea (frame));
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (sheet, out);
    // Copies the PNG bytes into a std::string, the body type the fake reply takes.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

class SpriteImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.on ("GET", "/sheet.png", FakeReply::text (sheet, "image/png"));
        server.on ("GET", "/gone.png", FakeReply::text ("gone", "text/html", 404));
        // One frame's size, so (144, 81) below is the middle of whatever frame is drawn.
        sprite.setSize (288, 162);
    }

    juce::URL url (const std::string& path) const { return juce::URL (server.url() + path); }

    FakeServer server;
    const std::string sheet = makeSheet();
    SpriteImage sprite;
};

TEST_F (SpriteImageTest, PlaysItsFramesInOrder)
{
    sprite.setUrl (url ("/sheet.png"));
    ASSERT_TRUE (waitUntil ([&] { return ! sprite.isLoading(); }));
    ASSERT_EQ (sprite.getNumFrames(), frameCount);

    sprite.play();
    EXPECT_TRUE (sprite.isVisible());

    std::set<int> seen;
    // Each poll renders the sprite and checks its centre against the frame it reports. Polling
    // goes on until all ten frames have been seen at least once.
    ASSERT_TRUE (waitUntil ([&]
    {
        const auto frame = sprite.getFrame();
        const auto picture = zentrova::test::render (sprite);
        EXPECT_TRUE (zentrova::test::isNear (picture.getPixelAt (144, 81), frameColour (frame))) << frame;
        seen.insert (frame);
        return seen.size() == (size_t) frameCount;
    }));

    sprite.stop();
    EXPECT_FALSE (sprite.isVisible());
    EXPECT_FALSE (sprite.isPlaying());
}

TEST_F (SpriteImageTest, ACachedSheetStillLoadsThroughARequestButNotFromTheNetwork)
{
    sprite.setUrl (url ("/sheet.png"));
    ASSERT_TRUE (waitUntil ([&] { return ! sprite.isLoading(); }));

    SpriteImage again;
    again.setUrl (url ("/sheet.png"));
    // The first sprite has already cached the sheet, yet a new sprite still reports loading right
    // after setUrl. The request count staying at 1 shows the bytes did not come from the server.
    EXPECT_TRUE (again.isLoading());
    ASSERT_TRUE (waitUntil ([&] { return ! again.isLoading(); }));

    EXPECT_EQ (again.getNumFrames(), frameCount);
    EXPECT_EQ (server.requestCount(), 1u);
}

TEST_F (SpriteImageTest, AMissingSheetIsRequestedFiveTimesAtMost)
{
    sprite.setUrl (url ("/gone.png"));
    // Waiting on both conditions catches the fifth attempt and the end of loading. Pumping
    // afterwards gives any further retry a chance to show up in the count.
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 5 && ! sprite.isLoading(); }));
    zentrova::test::pumpMessages();

    EXPECT_EQ (server.requestCount(), 5u);
    EXPECT_FALSE (sprite.getImage().isValid());
    // A failed load leaves no cache file behind.
    EXPECT_FALSE (sprite.getCacheFile().exists());
}

TEST (SpriteGeometry, FramesAndDestinations)
{
    EXPECT_EQ (SpriteImage::getFrameArea (0), juce::Rectangle<int> (0, 0, 288, 162));
    // With five frames per row, frame 7 lies at column 2 of row 1, giving x = 2 × 288 = 576 and y
    // = 162.
    EXPECT_EQ (SpriteImage::getFrameArea (7), juce::Rectangle<int> (576, 162, 288, 162));

    struct Case
    {
        int w, h;
        juce::Rectangle<int> expected;
    };

    // The expected rectangles keep 16:9 and centre the overflow. For 400x100 the height is 400 × 9
    // / 16 = 225 and the top is (100 − 225) / 2, about −62. For 100x100 the width is about 177 and
    // the left edge about −38.
    for (const auto& c : { Case { 320, 180, { 0, 0, 320, 180 } },     // exactly 16:9
                           Case { 400, 100, { 0, -62, 400, 225 } },   // wider: fills the width, cut top and bottom
                           Case { 100, 100, { -38, 0, 177, 100 } } })  // narrower: fills the height, cut at the sides
        EXPECT_EQ (SpriteImage::getDestination (c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST (SpriteGeometry, FrameCountCountsWholeRows)
{
    // Only whole 162-pixel rows count, at five frames each. Heights 324 and 400 hold two rows, 162
    // holds one and 161 holds none.
    for (const auto& [height, frames] : { std::pair<int, int> { 324, 10 }, { 400, 10 }, { 161, 0 }, { 162, 5 } })
    {
        juce::Image sheet (juce::Image::ARGB, 1440, height, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (sheet, out);

        FakeServer server;
        server.on ("GET", "/s.png", FakeReply::text (std::string (static_cast<const char*> (out.getData()), out.getDataSize()), "image/png"));
        SpriteImage sprite;
        sprite.setUrl (juce::URL (server.url() + "/s.png"));
        ASSERT_TRUE (waitUntil ([&] { return ! sprite.isLoading(); }));
        EXPECT_EQ (sprite.getNumFrames(), frames) << height;
    }
}

TEST (IconStrip, SizeAndCells)
{
    const auto strip = Icon::getStrip();
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (strip.getWidth(), 282);
    EXPECT_EQ (strip.getHeight(), 2000);
    EXPECT_EQ (Icon::getCell (15).getY(), 1770);

    // Each icon index up to heart must draw more than 50 mostly opaque pixels. Every icon but the
    // logo must draw its fully opaque pixels white.
    for (int index = 0; index <= Icon::heart; ++index)
    {
        Icon icon (index);
        icon.setSize (Icon::cellWidth, Icon::cellHeight);
        const auto picture = zentrova::test::renderTransparent (icon);
        const auto drawn = zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getAlpha() > 128; });
        EXPECT_GT (drawn, 50) << index;

        if (index != Icon::logo)
            EXPECT_EQ (zentrova::test::countPixels (picture, [] (juce::Colour c)
                                                    { return c.getAlpha() > 250 && c.getBrightness() < 0.99f; }), 0)
                << "white glyph " << index;
    }
}
}
