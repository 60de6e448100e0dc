/*
 * Tests ImageSlider's layout, strip scrolling, video slide and rendering. SetUp serves eight PNGs
 * of different hues from a fake server and collects their URLs; tests pass a selection of them to
 * setSlides, together with an optional list of video ids. Presses are fed straight into the
 * slider's mouseDown and mouseUp with an event whose component is the pressed child, so no real
 * pointer is needed.
 */
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSystemBrowser.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "views/ImageSlider.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

// Builds a single-click event at (5, 5) with the component as both event and originating
// component; the same event serves press and release.
juce::MouseEvent mouseEventOn (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, { 5.0f, 5.0f }, now, 1, false);
}

class ImageSliderTest : public zentrova::test::LookAndFeelTest
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        for (int i = 0; i < 8; ++i)
        {
            const auto path = "/shots/" + std::to_string (i) + ".png";
            // Hues step by one eighth of the wheel, so each slide has its own colour.
            const auto png = zentrova::test::makePng (320, 180, juce::Colour::fromHSV ((float) i / 8.0f, 0.7f, 0.9f, 1.0f));
            server.on ("GET", path, [png] (const auto&) { return FakeReply::text (std::string (static_cast<const char*> (png.getData()), png.getSize()), "image/png"); });
            urls.add (juce::String (server.url()) + path);
        }
    }

    // The slider receives the child's events itself, so pressing a button or thumbnail goes
    // through the slider's own handlers.
    void press (juce::Component& target) { slider.mouseDown (mouseEventOn (target)); }
    void release (juce::Component& target) { slider.mouseUp (mouseEventOn (target)); }

    FakeServer server;
    juce::StringArray urls;
    ImageSlider slider;
};

/** The video slide, which a real web view plays. */
class ImageSliderVideoTest : public ImageSliderTest
{
};

TEST_F (ImageSliderTest, StripWidthAndButtonsOfAShortStrip)
{
    // Two thumbnails fit into 800 pixels: the strip is 266 wide, two 143-pixel steps minus the
    // last 20-pixel gap, so neither scroll button shows. The picture takes 452 of the 542 rows,
    // leaving 90 for the strip.
    slider.setSize (800, 542);
    slider.setSlides ({ urls[0], urls[1] }, {});
    EXPECT_EQ (slider.getThumbnails().size(), 2);
    EXPECT_EQ (slider.getStripWidth(), 266);
    EXPECT_FALSE (slider.getLeftButton().isVisible());
    EXPECT_FALSE (slider.getRightButton().isVisible());
    EXPECT_EQ (slider.getPicture().getBounds(), juce::Rectangle<int> (0, 0, 800, 452));
    EXPECT_EQ (slider.getThumbnails()[1]->getBounds(), juce::Rectangle<int> (143, 0, 123, 70));
    // The first slide starts selected at full opacity; the others are dimmed to 0.6.
    EXPECT_EQ (slider.getSelected(), slider.getThumbnails()[0]);
    EXPECT_EQ (slider.getThumbnails()[0]->getAlpha(), 1.0f);
    EXPECT_EQ (slider.getThumbnails()[1]->getAlpha(), 0.6f);
}

TEST_F (ImageSliderTest, HoldingTheRightButtonScrollsToTheEnd)
{
    slider.setSize (500, 353);
    slider.setSlides (urls, {});
    // Eight thumbnails give 8 * 143 - 20 = 1124 pixels, wider than 500, so only the right button
    // shows at the start.
    ASSERT_EQ (slider.getStripWidth(), 8 * 143 - 20);
    EXPECT_TRUE (slider.getRightButton().isVisible());
    EXPECT_FALSE (slider.getLeftButton().isVisible());

    juce::Array<int> positions;
    press (slider.getRightButton());
    // Records each new strip position while the button is held, until the right button hides at
    // the end.
    ASSERT_TRUE (waitUntil ([&] {
        if (positions.isEmpty() || positions.getLast() != slider.getStrip().getX())
            positions.add (slider.getStrip().getX());
        return ! slider.getRightButton().isVisible();
    }));
    release (slider.getRightButton());

    // The strip stops at 500 - 1124 = -624, with its right edge on the slider's, and the left
    // button appears.
    EXPECT_EQ (slider.getStrip().getX(), 500 - slider.getStripWidth());
    EXPECT_TRUE (slider.getLeftButton().isVisible());
    // The final step is left out because it may be cut short at the end; every earlier step moves
    // a multiple of 10.
    for (int i = 1; i < positions.size() - 1; ++i)
        EXPECT_EQ ((positions[i - 1] - positions[i]) % 10, 0) << "whole steps of 10 to the left";
    const auto end = slider.getStrip().getX();

    press (slider.getLeftButton());
    ASSERT_TRUE (waitUntil ([&] { return slider.getStrip().getX() > end; }));
    release (slider.getLeftButton());
    const auto stoppedAt = slider.getStrip().getX();
    // Pumping messages after release would let a running scroll move on, so an unchanged position
    // shows that it stopped.
    zentrova::test::pumpMessages();
    EXPECT_EQ (slider.getStrip().getX(), stoppedAt) << "releasing stops the scroll";
    EXPECT_TRUE (slider.getRightButton().isVisible());
}

TEST_F (ImageSliderVideoTest, VideoSlidePlaysVideoPageAndPicturesComeBack)
{
    FakeSystemBrowser systemBrowser;
    juce::Component window;
    window.setSize (800, 700);
    slider.setBounds (0, 100, 700, 485);
    window.addAndMakeVisible (slider);
    // Two pictures and two ids yield three slides, with the video slide second.
    slider.setSlides ({ urls[0], urls[1] }, { "a1B_-9", "second" });

    const auto& slides = slider.getThumbnails();
    ASSERT_EQ (slides.size(), 3);
    EXPECT_EQ (slides[1]->getName(), "video");
    EXPECT_FALSE (slider.isVideoShown());

    press (*slides[1]);
    release (*slides[1]);
    ASSERT_NE (slider.getVideoView(), nullptr);
    auto* video = slider.getVideoView();
    EXPECT_TRUE (slider.isVideoShown());
    EXPECT_FALSE (slider.getPicture().isVisible());
    // The video view loads video.html beside the executable, with the first id as videoId.
    const auto expected = juce::URL (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("video.html"))
                              .withParameter ("videoId", "a1B_-9");
    EXPECT_EQ (video->getUrl().toString (true), expected.toString (true));
    EXPECT_TRUE (video->getUrl().toString (true).startsWith ("file:///"));
    // The video takes the picture's area: 700 wide and 485 - 90 = 395 high.
    EXPECT_EQ (video->getBounds(), juce::Rectangle<int> (0, 0, 700, 395));

    slider.select (slides[1]);
    EXPECT_EQ (slider.getVideoView(), video) << "the running video is kept";

    struct Case
    {
        int sliderTop;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    // Moving the slider up keeps only the part of the video below window row 70. At top 20 the
    // upper 50 rows are cut; at -325 the 395 rows end at row 70, so the view shrinks to one row
    // and hides, and at -400 it stays hidden.
    for (const auto& c : { Case { 70, { 0, 0, 700, 395 }, true }, Case { 20, { 0, 50, 700, 345 }, true },
                           Case { -325, { 0, 395, 700, 1 }, false }, Case { -400, { 0, 470, 700, 1 }, false } })
    {
        slider.setTopLeftPosition (0, c.sliderTop);
        slider.updateVideoBounds();
        EXPECT_EQ (video->getBounds(), c.bounds) << c.sliderTop;
        EXPECT_EQ (video->isVisible(), c.visible) << c.sliderTop;
    }

    // Only the https link is handed to the system browser; the file URL is not opened.
    slider.linkOpened ("https://video.example/watch?v=a1B_-9");
    slider.linkOpened ("file:///etc/passwd");
    EXPECT_EQ (systemBrowser.opened, juce::StringArray ({ "https://video.example/watch?v=a1B_-9" }));

    // The video page has been taken in before the picture replaces it.
    ASSERT_TRUE (waitUntil ([&] { return video->getState() != BrowserView::loading; }, webWaitMs));

    // Selecting a picture slide destroys the video view and shows the picture again.
    press (*slides[2]);
    release (*slides[2]);
    EXPECT_EQ (slider.getVideoView(), nullptr);
    EXPECT_TRUE (slider.getPicture().isVisible());
    EXPECT_EQ (slider.getSelected(), slides[2]);
}

TEST_F (ImageSliderTest, GalleryWithVideoThumbnail)
{
    slider.setSize (700, 485);
    slider.setSlides ({ urls[0], urls[1], urls[2] }, { "clip" });
    // Waits until every thumbnail, the video's included, and the main picture have loaded before
    // rendering.
    ASSERT_TRUE (waitUntil ([&] {
        for (auto* slide : slider.getThumbnails())
            if (! slide->getImage().isValid())
                return false;
        return slider.getPicture().getImage().isValid();
    }));
    const auto picture = zentrova::test::render (slider);
    zentrova::test::saveToGallery (picture, "image-slider-video-thumbnail");
    // More than 1000 non-background pixels show that the images were drawn.
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (picture), 1000);
    EXPECT_EQ (slider.getVideoView(), nullptr) << "the video's web view waits for its slide";
}
}
