/*
 * Checks Tweener, which moves a component's bounds and alpha towards a target through an easing
 * curve, after an optional delay. Each tween starts from the component's state when it was added.
 * Tweens are dropped when they end or their component is deleted. The fixture's clock returns now,
 * so each at() sets the time and runs one update. The last tests make that tweener current, and
 * HideScrollbarViewport fades its scrollbar through it.
 */
#include "tests/support/TestEnvironment.h"
#include "ui/HideScrollbarViewport.h"
#include "ui/Tweener.h"

#include <gtest/gtest.h>

namespace
{
const juce::Rectangle<int> startBounds (0, 0, 100, 50);
const juce::Rectangle<int> target (100, 200, 300, 150);
// keepBounds for the position marks a tween that leaves the bounds alone and changes only the
// alpha.
const juce::Rectangle<int> alphaOnly (Tweener::keepBounds, Tweener::keepBounds, 0, 0);

class TweenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.setSize (1000, 1000);
        parent.addChildComponent (component);
        component.setBounds (startBounds);
    }

    void at (double ms)
    {
        // The tweener reads time only through its clock, so nothing moves between calls.
        now = ms;
        tweener.update();
    }

    // Tweens added before the first at() start at 1000 ms.
    double now = 1000.0;
    Tweener tweener { [this] { return now; } };
    juce::Component parent, component;
};

// Delay 1000 ms, then 100 ms linear. At 2050 each edge is halfway from startBounds, not from the
// bounds set during the delay: x 0 to 100 gives 50, y 0 to 200 gives 100, width 100 to 300 gives
// 200, height 50 to 150 gives 100.
TEST_F (TweenerTest, DelayLeavesTheComponentAloneThenAnimatesFromTheStateAtAdding)
{
    tweener.addTween (&component, target, 0.0f, 100.0, Tweener::linear, 1000.0);

    at (1500.0);
    EXPECT_EQ (component.getBounds(), startBounds);
    EXPECT_FLOAT_EQ (component.getAlpha(), 1.0f);

    component.setBounds (500, 500, 10, 10);
    at (2050.0);
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (50, 100, 200, 100));
    EXPECT_NEAR (component.getAlpha(), 0.5f, 0.01f);

    at (2101.0);
    EXPECT_EQ (component.getBounds(), target);
    EXPECT_FLOAT_EQ (component.getAlpha(), 0.0f);
    EXPECT_FALSE (tweener.hasTween (&component));
}

// Each easing runs from begin 10 by change 90 over 200: 10 at time 0, 100 at the end, and 10 + 90
// * middle at 100.
TEST (TweenerEasing, EndPointsAndMiddle)
{
    struct Case
    {
        const char* name;
        Tweener::Easing easing;
        float middle;   // share of the change reached at half time
    };

    // easeOutCirc reaches sqrt(1 - 0.5^2), about 0.866, of the change at half time, so 10 + 90 *
    // 0.866 is about 87.9.
    const std::vector<Case> cases {
        { "linear", Tweener::linear, 0.5f },
        { "easeOutCirc", Tweener::easeOutCirc, std::sqrt (0.75f) },
        { "easeInOutQuint", Tweener::easeInOutQuint, 0.5f },
    };

    constexpr float begin = 10.0f, change = 90.0f, duration = 200.0f;

    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.easing (0.0f, 0.0f, begin, change, duration), begin, 1.0e-3f) << c.name;
        EXPECT_NEAR (c.easing (0.0f, duration, begin, change, duration), begin + change, 1.0e-3f) << c.name;
        EXPECT_NEAR (c.easing (0.0f, duration / 2, begin, change, duration), begin + change * c.middle, 1.0e-3f) << c.name;
    }

    // In its first half easeInOutQuint grows as (2t/d)^5: at 50 of 200 that is half the change,
    // 50, times 0.5^5, giving 1.5625.
    EXPECT_NEAR (Tweener::easeInOutQuint (0.0f, 50.0f, 0.0f, 100.0f, 200.0f), 50.0f * std::pow (0.5f, 5.0f), 1.0e-3f);
}

// A zero duration still waits for a tick later than the start: unchanged at 1000, at the target at
// 1000.5 with the tween gone.
TEST_F (TweenerTest, DurationZeroLandsOnTheFirstTickAfterTheStart)
{
    tweener.addTween (&component, target, 0.5f, 0.0, Tweener::easeOutCirc, 0.0);

    at (1000.0);
    EXPECT_EQ (component.getBounds(), startBounds);

    at (1000.5);
    EXPECT_EQ (component.getBounds(), target);
    EXPECT_NEAR (component.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (tweener.getNumTweens(), 0);
}

// The second tween starts from x 50 reached at 1050, so at 1100, halfway towards 0, x is 25; it
// replaces the first tween.
TEST_F (TweenerTest, ReAddingRestartsFromThePartlyAnimatedState)
{
    tweener.addTween (&component, { 100, 0, 100, 50 }, 1.0f, 100.0, Tweener::linear, 0.0);
    at (1050.0);
    ASSERT_EQ (component.getX(), 50);

    tweener.addTween (&component, { 0, 0, 100, 50 }, 1.0f, 100.0, Tweener::linear, 0.0);
    EXPECT_EQ (tweener.getNumTweens(), 1);

    at (1100.0);
    EXPECT_EQ (component.getX(), 25);
}

// Bounds set after adding stay as set while the alpha still falls to 0.5 at half time.
TEST_F (TweenerTest, AlphaOnlyTweenLeavesTheBoundsToTheLayout)
{
    tweener.addTween (&component, alphaOnly, 0.0f, 100.0, Tweener::linear, 0.0);
    component.setBounds (7, 8, 9, 10);

    at (1050.0);
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (7, 8, 9, 10));
    EXPECT_NEAR (component.getAlpha(), 0.5f, 0.01f);

    at (1200.0);
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (7, 8, 9, 10));
    EXPECT_FLOAT_EQ (component.getAlpha(), 0.0f);
}

// Halfway to (5, 7) gives 2.5 and 3.5, which round to the even 2 and 4.
TEST_F (TweenerTest, HalvesRoundToEven)
{
    tweener.addTween (&component, { 5, 7, 100, 50 }, 1.0f, 100.0, Tweener::linear, 0.0);
    at (1050.0);

    EXPECT_EQ (component.getX(), 2);   // 2.5
    EXPECT_EQ (component.getY(), 4);   // 3.5
}

// The deleted component's tween is dropped at the next update, leaving the other to finish by
// 1200.
TEST_F (TweenerTest, ADeletedComponentEndsItsTween)
{
    auto doomed = std::make_unique<juce::Component>();
    doomed->setBounds (startBounds);
    tweener.addTween (doomed.get(), target, 0.0f, 100.0, Tweener::linear, 0.0);
    tweener.addTween (&component, target, 0.0f, 100.0, Tweener::linear, 0.0);
    doomed.reset();

    at (1050.0);
    EXPECT_EQ (tweener.getNumTweens(), 1);
    EXPECT_TRUE (tweener.hasTween (&component));

    at (1200.0);
    EXPECT_EQ (tweener.getNumTweens(), 0);
}

// Removing stops the animation where it stood; later updates do not move the component.
TEST_F (TweenerTest, RemovedTweenLeavesTheComponentWhereItWas)
{
    tweener.addTween (&component, { 100, 0, 100, 50 }, 1.0f, 100.0, Tweener::linear, 0.0);
    at (1050.0);
    tweener.removeTween (&component);
    at (1200.0);

    EXPECT_EQ (component.getX(), 50);
    EXPECT_EQ (tweener.getNumTweens(), 0);
}

/** Removes its own tween and deletes a sibling's when it is moved, as an owner reacting to layout may. */
class SelfRemoving : public juce::Component
{
public:
    SelfRemoving (Tweener& t, std::unique_ptr<juce::Component>& s) : tweener (t), sibling (s) {}

    // Runs from inside the tweener's update, when the tween sets new bounds.
    void moved() override
    {
        tweener.removeTween (this);
        sibling.reset();
    }

    Tweener& tweener;
    std::unique_ptr<juce::Component>& sibling;
};

// At 1050 moving the mover removes its own tween and deletes the sibling; by 1060 the deleted
// sibling's tween is gone too.
TEST_F (TweenerTest, AComponentMayChangeTheTweensFromItsOwnReaction)
{
    std::unique_ptr<juce::Component> sibling = std::make_unique<juce::Component>();
    SelfRemoving mover (tweener, sibling);
    tweener.addTween (sibling.get(), target, 0.0f, 100.0, Tweener::linear, 0.0);
    tweener.addTween (&mover, target, 0.0f, 100.0, Tweener::linear, 0.0);

    at (1050.0);
    at (1060.0);

    EXPECT_EQ (sibling, nullptr);
    EXPECT_EQ (tweener.getNumTweens(), 0);
}

// Without a clock function the tweener runs on its own timer and real time.
TEST (TweenerTimer, TheTimerRunsATweenToItsTarget)
{
    Tweener tweener;
    juce::Component component;
    component.setBounds (startBounds);
    tweener.addTween (&component, target, 0.25f, 60.0, Tweener::easeInOutQuint, 0.0);

    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return tweener.getNumTweens() == 0; }));
    EXPECT_EQ (component.getBounds(), target);
    EXPECT_NEAR (component.getAlpha(), 0.25f, 0.01f);
}

// Destroying the current tweener resets the current one to nullptr.
TEST (TweenerCurrent, TheProgramsTweenerIsSetAndClearedWithIt)
{
    {
        Tweener tweener;
        Tweener::setCurrent (&tweener);
        EXPECT_EQ (Tweener::getCurrent(), &tweener);
    }

    EXPECT_EQ (Tweener::getCurrent(), nullptr);
}

// The content is ten times the viewport's height, so there is a vertical bar to fade.
class HideScrollbarViewportTest : public TweenerTest
{
protected:
    void SetUp() override
    {
        TweenerTest::SetUp();
        Tweener::setCurrent (&tweener);
        viewport = std::make_unique<HideScrollbarViewport>();
        viewport->setSize (200, 100);
        content.setSize (200, 1000);
        viewport->setViewedComponent (&content, false);
    }

    void TearDown() override
    {
        // Destroyed while its tweener is still current; the last test expects its destruction to
        // end its tween.
        viewport.reset();
        Tweener::setCurrent (nullptr);
    }

    juce::ScrollBar& bar() { return viewport->getVerticalScrollBar(); }

    juce::Component content;
    std::unique_ptr<HideScrollbarViewport> viewport;
};

// Adding to a parent at 1000 shows the bar; the fade starts a second later and lasts 100 ms: half
// at 2050, gone after 2100.
TEST_F (HideScrollbarViewportTest, ShownWhenPutIntoAParentAndFadedASecondLater)
{
    parent.addAndMakeVisible (*viewport);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 1.0f);

    at (1999.0);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 1.0f);
    at (2050.0);
    EXPECT_NEAR (bar().getAlpha(), 0.5f, 0.01f);
    at (2101.0);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 0.0f);
}

// The fade changes only alpha, so the bounds from the resize survive it.
TEST_F (HideScrollbarViewportTest, AFadeNeverMovesTheBarBackAfterALayoutChange)
{
    parent.addAndMakeVisible (*viewport);
    viewport->setSize (300, 200);
    const auto laidOut = bar().getBounds();

    at (2200.0);
    EXPECT_EQ (bar().getBounds(), laidOut);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 0.0f);
}

// A wheel event at 2200 shows the bar and scrolls; the fade starts 100 ms later, at 2300, and is
// half done at 2350.
TEST_F (HideScrollbarViewportTest, WheelShowsThenFadesAfter100Ms)
{
    parent.addAndMakeVisible (*viewport);
    at (2200.0);
    ASSERT_FLOAT_EQ (bar().getAlpha(), 0.0f);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (mouse, { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, viewport.get(),
                                  viewport.get(), juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                  juce::Time::getCurrentTime(), 0, false);
    juce::MouseWheelDetails wheel { 0.0f, -1.0f, false, false, false };
    viewport->mouseWheelMove (event, wheel);

    EXPECT_FLOAT_EQ (bar().getAlpha(), 1.0f);
    EXPECT_GT (viewport->getViewPositionY(), 0);
    at (2300.0);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 1.0f);
    at (2350.0);
    EXPECT_NEAR (bar().getAlpha(), 0.5f, 0.01f);
}

// Leaving at 2200 holds the bar for five seconds: shown at 7199, half faded at 7250. Destroying
// the viewport then removes its tween.
TEST_F (HideScrollbarViewportTest, ExitFadesAfterFiveSecondsAndDestructionEndsTheTween)
{
    parent.addAndMakeVisible (*viewport);
    at (2200.0);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (mouse, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, viewport.get(), viewport.get(),
                                  juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    viewport->mouseEnter (event);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 1.0f);
    viewport->mouseExit (event);

    at (7199.0);
    EXPECT_FLOAT_EQ (bar().getAlpha(), 1.0f);
    at (7250.0);
    EXPECT_NEAR (bar().getAlpha(), 0.5f, 0.01f);

    viewport.reset();
    EXPECT_EQ (tweener.getNumTweens(), 0);
}

TEST_F (HideScrollbarViewportTest, ReportsTheVisibleArea)
{
    juce::Rectangle<int> seen;
    // This constructor takes a callback given the visible area; scrolling to 300 reports an area
    // starting at y 300.
    HideScrollbarViewport reporting ([&] (const juce::Rectangle<int>& area) { seen = area; });
    juce::Component longContent;
    longContent.setSize (200, 1000);
    reporting.setSize (200, 100);
    reporting.setViewedComponent (&longContent, false);
    reporting.setViewPosition (0, 300);

    EXPECT_EQ (seen.getY(), 300);

    // Set opposite to what is expected, so the check shows the call wrote takesClicks.
    bool takesClicks = false, childrenTakeClicks = true;
    reporting.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_TRUE (takesClicks);
}
}
