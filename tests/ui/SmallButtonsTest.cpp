/*
 * Renders the small custom buttons and checks their colours, sizes and behaviour, pixel by pixel
 * or through their public helpers. Three helpers count pixels by colour: pixelsNear allows a
 * tolerance of 3, brightestNeutral finds the strongest pure-grey level reached by anti-aliased
 * text, and orangePixels applies a loose warm-hue test. FlatTextButton gets tests for its colours,
 * ideal width and search link. VersionButton, VideoButton, SlideButton and CheckoutButton each
 * have a test of their own.
 */
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CheckoutButton.h"
#include "ui/FlatTextButton.h"
#include "ui/Fonts.h"
#include "ui/SearchTarget.h"
#include "ui/SlideButton.h"
#include "ui/VersionButton.h"
#include "ui/VideoButton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zentrova::test::countPixels;
using zentrova::test::isAccent;
using zentrova::test::isNear;
using zentrova::test::render;

const juce::Colour grey (0xff919191);
const juce::Colour orange (0xfff9a85f);

class SmallButtonsTest : public zentrova::test::LookAndFeelTest
{
};

/** Stands in for the main component. */
class SearchingParent : public juce::Component,
                        public SearchTarget
{
public:
    // Records each search so the test can see what text arrived and how many times.
    void search (const juce::String& text) override { searches.add (text); }
    juce::StringArray searches;
};

int pixelsNear (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {})
{
    return countPixels (image, [colour] (juce::Colour c) { return isNear (c, colour, 3); }, area);
}

/** Text over black: the strongest grey level that anti-aliased neutral text reaches in an area. */
int brightestNeutral (const juce::Image& image, juce::Rectangle<int> area)
{
    int most = 0;
    countPixels (image, [&] (juce::Colour c)
    {
        // Only pixels with equal red, green and blue count, so the hover orange is ignored. The
        // lambda returns false because only the maximum matters, not the count.
        if (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue())
            most = juce::jmax (most, (int) c.getRed());
        return false;
    }, area);
    return most;
}

int orangePixels (const juce::Image& image, juce::Rectangle<int> area = {})
{
    // Red above 60, red beating green by more than 20, and green above blue.
    return countPixels (image, [] (juce::Colour c) { return c.getRed() > 60 && c.getRed() > c.getGreen() + 20 && c.getGreen() > c.getBlue(); }, area);
}

TEST_F (SmallButtonsTest, FlatTextButtonColoursAtRestAndUnderThePointer)
{
    FlatTextButton withPrefix ("by ", "Creator", 18);
    FlatTextButton plain ({}, "effects", 18);

    for (auto* button : { &withPrefix, &plain })
        button->setSize (200, 25);

    // The prefix ends at its measured width rounded up, plus 2. The prefix area stops 2 short of
    // that and the text area starts there, so the 2-pixel gap is never sampled.
    const auto prefixEnd = (int) std::ceil (Fonts::light (18.0f, 0.03f).getStringWidthFloat ("by ")) + 2;
    const juce::Rectangle<int> prefixArea (0, 0, prefixEnd - 2, 25), textArea (prefixEnd, 0, 200 - prefixEnd, 25);
    const auto greyLevel = (int) grey.getRed();

    auto picture = render (withPrefix, juce::Colours::black);
    // The prefix stays grey: its anti-aliased text rises above half the grey level but never past
    // it. The name goes at least 40 levels brighter.
    EXPECT_GT (brightestNeutral (picture, prefixArea), greyLevel / 2);
    EXPECT_LE (brightestNeutral (picture, prefixArea), greyLevel);
    EXPECT_GT (brightestNeutral (picture, textArea), greyLevel + 40) << "the name is white";
    EXPECT_EQ (orangePixels (picture), 0);

    withPrefix.setState (juce::Button::buttonOver);
    picture = render (withPrefix, juce::Colours::black);
    // Under the pointer only the name turns orange; the prefix keeps its grey.
    EXPECT_GT (orangePixels (picture, textArea), 10);
    EXPECT_EQ (orangePixels (picture, prefixArea), 0);
    EXPECT_LE (brightestNeutral (picture, prefixArea), greyLevel);

    picture = render (plain, juce::Colours::black);
    EXPECT_GT (brightestNeutral (picture, plain.getLocalBounds()), greyLevel / 2);
    EXPECT_LE (brightestNeutral (picture, plain.getLocalBounds()), greyLevel) << "without a prefix the text is grey";

    plain.setState (juce::Button::buttonOver);
    picture = render (plain, juce::Colours::black);
    EXPECT_GT (orangePixels (picture), 10);
}

TEST_F (SmallButtonsTest, FlatTextButtonIdealWidth)
{
    const auto font = Fonts::light (18.0f, 0.03f);
    const auto width = [&] (const char* text) { return (int) std::ceil (font.getStringWidthFloat (text)); };

    EXPECT_EQ (FlatTextButton ({}, "effects", 18).getIdealWidth(), width ("effects"));
    // The 2-pixel gap is added only when both a prefix and a name are present.
    EXPECT_EQ (FlatTextButton ("by ", "Creator", 18).getIdealWidth(), width ("by ") + 2 + width ("Creator"));
    EXPECT_EQ (FlatTextButton ("by ", {}, 18).getIdealWidth(), width ("by "));
}

TEST_F (SmallButtonsTest, FlatTextButtonSearchLinkReachesTheNearestSearchTarget)
{
    SearchingParent target;
    juce::Component middle;
    FlatTextButton link ({}, "glitch", 18);
    target.addAndMakeVisible (middle);
    middle.addAndMakeVisible (link);

    // Without setSearchLink, a click reaches no target.
    link.triggerClick();
    zentrova::test::pumpMessages();
    EXPECT_TRUE (target.searches.isEmpty()) << "no search without a link";

    link.setSearchLink ("glitch");
    // The link is set twice and clicked once, and exactly one search is expected.
    link.setSearchLink ("glitch");
    link.triggerClick();
    // The search can arrive later, so the test waits for it and then pumps again before comparing.
    zentrova::test::waitUntil ([&] { return ! target.searches.isEmpty(); }, 2000);
    zentrova::test::pumpMessages();
    EXPECT_EQ (target.searches, juce::StringArray ("glitch"));

    // This button has no SearchTarget among its parents, so its click must leave the target's
    // single search alone.
    FlatTextButton outside ({}, "glitch", 18);
    outside.setSearchLink ("glitch");
    outside.triggerClick();
    zentrova::test::pumpMessages();
    EXPECT_EQ (target.searches.size(), 1);
}

TEST_F (SmallButtonsTest, VersionButtonGenerationAndLogoCells)
{
    EXPECT_FALSE (VersionButton ("resolume6").isGeneration7());
    EXPECT_TRUE (VersionButton ("resolume7").isGeneration7());
    // Of these three names, only resolume6 is not generation 7.
    EXPECT_TRUE (VersionButton ("arena").isGeneration7());

    // Two cells of the 564 by 522 sheet, each 282 by 261, which is half the sheet's width.
    EXPECT_EQ (VersionButton::getLogoCell (false, true), juce::Rectangle<int> (0, 0, 282, 261));
    EXPECT_EQ (VersionButton::getLogoCell (true, false), juce::Rectangle<int> (282, 262, 282, 261));

    const auto sheet = VersionButton::getLogoSheet();
    EXPECT_EQ (sheet.getWidth(), 564);
    EXPECT_EQ (sheet.getHeight(), 522);

    VersionButton button ("resolume7");
    button.setSize (181, 200);
    const auto grey = render (button, juce::Colours::black);
    button.setToggleState (true, juce::dontSendNotification);
    const auto coloured = render (button, juce::Colours::black);
    // The logo area sits 20 pixels inside the button: 141 = 181 - 2 * 20.
    const juce::Rectangle<int> logoArea (20, 20, 141, 130);

    // Untoggled, the logo shows no accent pixels. Toggled, more than 100 saturated pixels show it
    // in colour.
    EXPECT_EQ (countPixels (grey, isAccent, logoArea), 0);
    EXPECT_GT (countPixels (coloured, [] (juce::Colour c) { return c.getSaturation() > 0.4f; }, logoArea), 100);
    EXPECT_EQ (coloured.getPixelAt (2, 190).getARGB(), 0xff363636u);
    EXPECT_GT (pixelsNear (coloured, juce::Colour (0xffbcbac2), { 0, 160, 181, 30 }), 0) << "name at rest";
}

TEST_F (SmallButtonsTest, VideoButtonDrawsAVignetteAndAPlaySymbol)
{
    VideoButton button;
    EXPECT_EQ (button.getName(), "Video");
    button.setSize (200, 100);
    const auto picture = render (button, juce::Colours::white);

    // The edge is darker than a point further in. The middle is dark against a bright disc above
    // it.
    EXPECT_LT (picture.getPixelAt (3, 50).getBrightness(), picture.getPixelAt (60, 50).getBrightness());
    EXPECT_LT (picture.getPixelAt (100, 50).getBrightness(), 0.5f) << "play symbol in the middle";
    EXPECT_GT (picture.getPixelAt (100, 20).getBrightness(), 0.8f) << "white disc around it";
}

TEST_F (SmallButtonsTest, SlideButtonFadesTowardsItsArrow)
{
    for (const auto index : { (int) Icon::chevronLeft, (int) Icon::chevronRight })
    {
        SlideButton button (index);
        button.setSize (60, 60);
        // resized is called directly so the child bounds are laid out without a parent window.
        button.resized();
        EXPECT_EQ (button.getChildComponent (0)->getBounds(), juce::Rectangle<int> (17, 17, 30, 30));

        const auto picture = render (button, juce::Colours::white);
        const auto left = picture.getPixelAt (1, 2).getBrightness();
        const auto right = picture.getPixelAt (58, 2).getBrightness();

        // The side the chevron points to is expected to be the darker one.
        if (index == Icon::chevronRight)
            EXPECT_GT (left, right);
        else
            EXPECT_LT (left, right);
    }
}

TEST_F (SmallButtonsTest, CheckoutButtonFilledAndOutlined)
{
    struct Case
    {
        bool filled, over;
        bool edgeAccent, insetEdgeAccent, centreAccent;
    };

    // Filled at rest shows the accent at the inset and the centre but not at column 0, while
    // filled and hovered reaches column 0. Outlined at rest has no accent at any sampled point,
    // while outlined and hovered shows it at the inset and the centre.
    for (const auto& c : { Case { true, false, false, true, true }, Case { true, true, true, true, true },
                           Case { false, false, false, false, false }, Case { false, true, false, true, true } })
    {
        CheckoutButton button ("Pay");
        button.setSize (120, 40);
        button.filled = c.filled;
        button.setState (c.over ? juce::Button::buttonOver : juce::Button::buttonNormal);
        const auto picture = render (button, juce::Colours::black);

        EXPECT_EQ (isAccent (picture.getPixelAt (0, 30)), c.edgeAccent) << c.filled << c.over;
        const auto inset = picture.getPixelAt (2, 30);
        EXPECT_EQ (isAccent (inset), c.insetEdgeAccent) << c.filled << c.over;
        // Every case draws something warm at x = 2, either the outline or the fill.
        EXPECT_TRUE (inset.getRed() > 60 && inset.getRed() > inset.getGreen() && inset.getGreen() > inset.getBlue())
            << "outline or fill at the inset edge";
        EXPECT_EQ (isAccent (picture.getPixelAt (10, 30)), c.centreAccent) << c.filled << c.over;
    }

    CheckoutButton tiny ("Pay");
    tiny.setSize (50, 3);
    // A button only 3 pixels tall is rendered with no check on the result, so only a failure while
    // drawing would show.
    render (tiny);
}
}
