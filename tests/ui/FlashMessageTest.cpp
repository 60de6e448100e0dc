/*
 * Tests the flash banner by driving it with a fake clock: SetUp makes the banner read the
 * fixture's `now`, so a test moves time by adding to `now` and then waits for the banner's timer
 * to notice. Messages queue up, show one at a time for their own seconds, and hide once the clock
 * reaches their end. TearDown jumps the clock ahead so the queue drains, then puts the real clock
 * back.
 */
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FlashMessage.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::waitUntil;

class FlashMessageTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        flash = FlashMessage::getInstance();
        ASSERT_NE (flash, nullptr);
        // The lambda captures this, so it must be swapped out before the fixture goes away, which
        // TearDown does.
        flash->setClock ([this] { return now; });
    }

    void TearDown() override
    {
        // A million milliseconds passes the end of any queued message, so nothing left in the
        // shared instance spills into the next test.
        now += 1000000;
        waitUntil ([this] { return flash->getNumQueued() == 0; });
        flash->setClock ([] { return juce::Time::currentTimeMillis(); });
        LookAndFeelTest::TearDown();
    }

    FlashMessage::MessageComponent& banner() { return flash->getBanner(); }

    /** Lets the banner's timer look at the clock a few times. */
    void letTicksPass()
    {
        // Waits on the real millisecond counter, not the fake clock, because the timer only fires
        // as real time passes while `now` stays put.
        const auto ticks = juce::Time::getMillisecondCounter() + 3 * FlashMessage::MessageComponent::tickIntervalMs;
        waitUntil ([&] { return juce::Time::getMillisecondCounter() > ticks; });
    }

    juce::int64 now = 1700000000000;
    FlashMessage* flash = nullptr;
};

TEST_F (FlashMessageTest, AMessageShowsAtOnceForItsTime)
{
    FlashMessage::show ("Installed", 2.0f);

    EXPECT_TRUE (banner().isVisible());
    EXPECT_EQ (banner().getText(), "Installed");

    // 1999 ms is one short of the 2000 ms a 2.0 second message lasts, so it must still show.
    now += 1999;
    letTicksPass();
    EXPECT_TRUE (banner().isVisible());

    // Reaching exactly 2000 ms hides it, so the end time counts as expired.
    now += 1;
    ASSERT_TRUE (waitUntil ([&] { return ! banner().isVisible(); }));
    EXPECT_EQ (flash->getNumQueued(), 0);
}

TEST_F (FlashMessageTest, MessagesFollowInOrderEachForItsOwnTime)
{
    FlashMessage::show ("first", 2.0f);
    FlashMessage::show ("second", 3.0f);
    FlashMessage::show ("third");
    EXPECT_EQ (banner().getText(), "first");
    // The count includes the message on screen: three calls to show, three queued.
    EXPECT_EQ (flash->getNumQueued(), 3);

    // Each message's time starts when it appears: "second" starts at +2000 and must last until
    // +5000.
    now += 2000;
    ASSERT_TRUE (waitUntil ([&] { return banner().getText() == "second"; }));
    EXPECT_TRUE (banner().isVisible());

    now += 2999;
    letTicksPass();
    EXPECT_EQ (banner().getText(), "second");

    now += 1;
    ASSERT_TRUE (waitUntil ([&] { return banner().getText() == "third"; }));
    ASSERT_NE (banner().getCurrent(), nullptr);
    EXPECT_FLOAT_EQ (banner().getCurrent()->seconds, FlashMessage::defaultSeconds);

    now += 2000;
    ASSERT_TRUE (waitUntil ([&] { return ! banner().isVisible(); }));
}

TEST_F (FlashMessageTest, ZeroSecondsHidesAtTheFirstTick)
{
    // With zero seconds the banner still appears at once and goes at the first tick, with no clock
    // change.
    FlashMessage::show ("gone", 0.0f);
    EXPECT_TRUE (banner().isVisible());
    ASSERT_TRUE (waitUntil ([&] { return ! banner().isVisible(); }));
}

TEST_F (FlashMessageTest, BannerPlacementAndLook)
{
    // Worked case: a 1280 wide window gives x 216 and width 1038, which is 1280 - 242, leaving 26
    // pixels at the right.
    EXPECT_EQ (FlashMessage::MessageComponent::getBoundsInWindow (1280), juce::Rectangle<int> (216, 25, 1038, 25));

    FlashMessage::show ("Failed to install", 2.0f);
    banner().setBounds (FlashMessage::MessageComponent::getBoundsInWindow (800));
    // Rendering over red makes any pixel the banner leaves unpainted show up at (1, 1).
    const auto picture = zentrova::test::render (banner(), juce::Colours::red);

    EXPECT_EQ (picture.getPixelAt (1, 1).getARGB(), 0xff292929u);
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.6f; }), 20);
}
}
