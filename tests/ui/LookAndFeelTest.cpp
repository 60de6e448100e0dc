/*
 * Renders stock JUCE widgets through the look and feel that LookAndFeelTest installs, then checks
 * single pixels against the fills, edges and shapes it should draw. render paints a component over
 * a backdrop colour, so a pixel that still equals the backdrop was left undrawn. isAccent tests
 * for the accent colour. The colour table, button states, text fitting, tick box, text editor,
 * combo box and tabs each get a test of their own.
 */
#include "tests/ui/UiTestSupport.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::isAccent;
using zentrova::test::LookAndFeelTest;
using zentrova::test::render;

// Any pixel that still equals this after render was not painted over.
const juce::Colour backdrop (0xff0000ff);
constexpr int buttonWidth = 100;
constexpr int buttonHeight = 30;
// Row 15 of a 30-pixel button, the row where the edge and centre pixels are sampled.
constexpr int middleY = buttonHeight / 2;

class KelvaneLookAndFeelTest : public LookAndFeelTest
{
};

TEST_F (KelvaneLookAndFeelTest, SetsTheColourTable)
{
    const std::vector<std::pair<int, juce::uint32>> colours {
        { juce::AlertWindow::backgroundColourId, 0xff151515 },
        { juce::ResizableWindow::backgroundColourId, 0xff151515 },
        { juce::TabbedComponent::outlineColourId, 0x00000000 },
        { juce::TabbedComponent::backgroundColourId, 0x00000000 },
        { juce::ScrollBar::thumbColourId, 0xffbcbac2 },
        { juce::TextEditor::highlightColourId, 0x66ea946a },
        { juce::CaretComponent::caretColourId, 0xffea946a },
    };

    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel->findColour (id).getARGB(), argb) << std::hex << id;

    // The default font's typeface shows whether the look and feel substitutes its own.
    EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font())->getName(), "Work Sans");
}

// One row of the state table: how the button is set up, plus the expected look at three sampled
// pixels of the middle row.
struct ButtonCase
{
    const char* name;
    juce::Button::ButtonState state;
    bool enabled;
    bool toggled;
    bool transparentColour;
    bool insetEdgeAccent;   // pixel (1, middle) fully in the accent
    bool edgeAccent;        // pixel (0, middle) fully in the accent
    bool edgeTouched;       // pixel (0, middle) drawn on at all
    juce::uint32 centre;    // 0 = accent expected, else this colour
};

TEST_F (KelvaneLookAndFeelTest, TextButtonBackgroundInEachState)
{
    constexpr juce::uint32 accent = 0;
    // Equal to the backdrop, so expecting it at the centre means the button left the centre
    // unpainted.
    constexpr juce::uint32 none = 0xff0000ff;
    // Hover and toggled paint the accent right out to column 0. At rest, column 0 is left
    // untouched. Pressed touches the edge but leaves the centre as backdrop. Transparent at rest
    // draws nothing at the centre, while transparent hover still shows the accent.
    const std::vector<ButtonCase> cases {
        { "at rest", juce::Button::buttonNormal, true, false, false, false, false, false, accent },
        { "hover", juce::Button::buttonOver, true, false, false, true, true, true, accent },
        { "pressed", juce::Button::buttonDown, true, false, false, false, false, true, none },
        { "toggled", juce::Button::buttonNormal, true, true, false, true, true, true, accent },
        { "disabled", juce::Button::buttonNormal, false, false, false, false, false, false, 0xff363636 },
        { "transparent at rest", juce::Button::buttonNormal, true, false, true, false, false, false, none },
        { "transparent hover", juce::Button::buttonOver, true, false, true, true, true, true, accent },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setSize (buttonWidth, buttonHeight);
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        if (c.transparentColour)
            button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        // setState forces the hover or pressed look without a real pointer.
        button.setState (c.state);

        const auto image = render (button, backdrop);
        const auto centre = image.getPixelAt (buttonWidth / 2, middleY);

        EXPECT_EQ (isAccent (image.getPixelAt (1, middleY)), c.insetEdgeAccent) << c.name;
        EXPECT_EQ (isAccent (image.getPixelAt (0, middleY)), c.edgeAccent) << c.name;
        EXPECT_EQ (image.getPixelAt (0, middleY) != backdrop, c.edgeTouched) << c.name;

        if (c.centre == accent)
            EXPECT_TRUE (isAccent (centre)) << c.name;
        else
            EXPECT_EQ (centre.getARGB(), c.centre) << c.name;
    }
}

TEST_F (KelvaneLookAndFeelTest, DisabledTextIsDrawnAtHalfTheAlphaOfItsColour)
{
    // Returns the highest red value in the whole image. With white text on black and a transparent
    // fill, that is the brightest text pixel.
    const auto brightest = [] (bool enabled)
    {
        juce::TextButton button ("WWWW");
        button.setSize (buttonWidth, buttonHeight);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setEnabled (enabled);
        const auto image = render (button, juce::Colours::black);
        int most = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = juce::jmax (most, (int) image.getPixelAt (x, y).getRed());
        return most;
    };

    // Enabled white text reaches a full 255 somewhere.
    EXPECT_EQ (brightest (true), 255);
    // White at half alpha over the disabled fill 0xff363636.
    EXPECT_NEAR (brightest (false), (255 + 0x36) / 2, 2);
}

TEST_F (KelvaneLookAndFeelTest, LongButtonTextShrinksToFit)
{
    juce::TextButton shortText ("Buy");
    juce::TextButton longText ("Please close Resolume in order to proceed");
    shortText.setSize (buttonWidth, buttonHeight);
    longText.setSize (buttonWidth, buttonHeight);

    // Short text keeps the full height of 0.55 times the button height, which is 16.5 for a
    // 30-pixel button.
    EXPECT_FLOAT_EQ (KelvaneLookAndFeel::fitButtonFont (shortText).getHeight(), buttonHeight * 0.55f);

    const auto fitted = KelvaneLookAndFeel::fitButtonFont (longText);
    EXPECT_LT (fitted.getHeight(), buttonHeight * 0.55f);
    // The long text drops below that height until its rounded-up width fits within 85 pixels (100
    // less 15).
    EXPECT_LE (std::ceil (fitted.getStringWidthFloat (longText.getButtonText())), buttonWidth - 15);
}

TEST_F (KelvaneLookAndFeelTest, ToggleButtonTickBox)
{
    for (const auto on : { false, true })
    {
        juce::ToggleButton toggle ("Remember me");
        toggle.setSize (200, 20);
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = render (toggle, backdrop);
        // The tick box size for a 20-pixel toggle is min(15, 15) * 1.1 = 16.5, truncated to 16, so
        // the centre sample sits at x = 8.
        const auto tick = (int) (juce::jmin (20 * 0.75f, 15.0f) * 1.1f);
        const auto centre = image.getPixelAt (tick / 2, 10);

        // The box interior has one fixed colour when on and another when off, while column 0 is
        // the outline in both states.
        EXPECT_EQ (centre.getARGB(), on ? 0xffffffffu : 0xff090a0eu) << on;
        EXPECT_EQ (image.getPixelAt (0, 10).getARGB(), 0xffffffffu) << "outline";
        // Bright pixels from x = tick + 5 = 21 onward show that the label was drawn.
        EXPECT_GT (zentrova::test::countPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.9f; },
                                                { tick + 5, 0, 150, 20 }), 0) << "text";
    }
}

TEST_F (KelvaneLookAndFeelTest, TextEditorHasARoundedBackgroundAndNoOutline)
{
    juce::TextEditor editor;
    editor.setSize (120, 30);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::green);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::green);
    const auto image = render (editor, backdrop);

    // The corner stays backdrop because of the rounding, while the top and bottom rows at x = 60
    // are filled, so the fill reaches both edges. No green anywhere means neither outline colour
    // was drawn.
    EXPECT_EQ (image.getPixelAt (0, 0), backdrop);
    EXPECT_EQ (image.getPixelAt (60, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (60, 29), juce::Colours::red);
    EXPECT_EQ (zentrova::test::countPixels (image, [] (juce::Colour c) { return c.getGreen() > 100; }), 0);
}

TEST_F (KelvaneLookAndFeelTest, ComboBoxIsBlackWithAnArrow)
{
    juce::ComboBox box;
    box.setSize (150, 30);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    const auto image = render (box, backdrop);

    EXPECT_TRUE (zentrova::test::isNear (image.getPixelAt (0, 0), backdrop, 10)) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (40, 15), juce::Colours::black);
    // A bright pixel 18 from the right edge, just below the middle, stands for the white arrow.
    EXPECT_GT (image.getPixelAt (150 - 18, 15 + 2).getBrightness(), 0.5f);

    juce::Label label;
    lookAndFeel->positionComboBoxText (box, label);
    // The label is inset by 1 at the top, left and bottom, and is 120 wide, which leaves 29 pixels
    // on the right of the 150-pixel box.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 120, 28));
}

TEST_F (KelvaneLookAndFeelTest, TabsFrontAndBack)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setSize (200, 30);
    bar.addTab ("Front", juce::Colours::black, 0);
    bar.addTab ("Back", juce::Colours::black, 1);
    bar.setCurrentTabIndex (0);

    for (int i = 0; i < 2; ++i)
    {
        auto& tab = *bar.getTabButton (i);
        const auto image = render (tab, backdrop);
        // The current tab (index 0) and the other tab are expected to use different fills.
        const auto fill = i == 0 ? 0xff151515u : 0xff101010u;

        EXPECT_EQ (image.getPixelAt (0, 0), backdrop) << "rounded top corner";
        // The top-left pixel stays backdrop while the bottom-left one is filled, so only the top
        // corners are rounded.
        EXPECT_EQ (image.getPixelAt (0, image.getHeight() - 1).getARGB(), fill) << "square bottom corner";
        EXPECT_EQ (image.getPixelAt (2, image.getHeight() / 2).getARGB(), fill);
    }
}
}
