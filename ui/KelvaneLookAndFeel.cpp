/*
 * A dark look and feel that draws the program's text, toggle and tab buttons, text editors and
 * combo boxes, and sends Work Sans and default sans-serif fonts to the embedded faces.
 * Construction sets the colour scheme and makes the Fonts holder before it names Work Sans as the
 * default sans-serif family; destruction deletes that holder. installAsDefault clears the typeface
 * cache, so later font lookups go through getTypefaceForFont. Text sizes follow each control's
 * height through fixed scale factors, and accent fills come from the palette gradient.
 */
#include "ui/KelvaneLookAndFeel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr juce::uint32 transparent = 0x00000000;
constexpr juce::uint32 scrollThumb = 0xffbcbac2;
constexpr juce::uint32 textHighlight = 0x66ea946a;
constexpr juce::uint32 caret = 0xffea946a;
constexpr juce::uint32 tickBoxFill = 0xff090a0e;
constexpr juce::uint32 tickBoxDisabled = 0xff555555;
constexpr juce::uint32 backTab = 0xff101010;
constexpr juce::uint32 backTabText = 0xff5c5c5b;

// Text heights are fractions of the control's height; the insets keep the 1-pixel pressed outline
// and the resting fill inside the bounds.
constexpr float buttonTextScale = 0.55f;
constexpr float textKerning = 0.05f;
constexpr int buttonTextMargin = 15;
constexpr float fontShrinkStep = 0.1f;
constexpr float smallestFontHeight = 0.1f;
constexpr int buttonTextLines = 2;
constexpr float pressedInset = 1.0f;
constexpr float restingInset = 2.0f;

// The tick box follows three quarters of the button height, up to 15 pixels, then grows by a
// tenth.
constexpr float tickBoxScale = 0.75f;
constexpr float tickBoxLargest = 15.0f;
constexpr float tickBoxGrowth = 1.1f;
constexpr float tickInset = 3.0f;
constexpr int toggleTextGap = 5;
constexpr int toggleTextRightMargin = 7;
constexpr float toggleTextScale = 0.65f;
constexpr int toggleTextLines = 10;
constexpr float disabledTextOpacity = 0.5f;

constexpr float comboCornerSize = 3.0f;
// Offsets of the chevron's three points from the right edge and from the vertical middle.
constexpr int arrowLeft = 22, arrowMiddle = 18, arrowRight = 13;
constexpr int arrowRise = 2, arrowDrop = 3;
constexpr float arrowAlpha = 0.9f;
constexpr float disabledArrowAlpha = 0.2f;
constexpr float arrowThickness = 2.0f;
constexpr int comboTextRightMargin = 30;

constexpr float tabCornerSize = 4.0f;
// Tab widths are clamped between 2 and 8 times the tab depth.
constexpr int shortestTabInDepths = 2;
constexpr int longestTabInDepths = 8;
}

KelvaneLookAndFeel::KelvaneLookAndFeel()
{
    setColours();
    // Called only to make the holder, so the faces are loaded before the default family name
    // points at them.
    Fonts::getInstance();
    setDefaultSansSerifTypefaceName (Fonts::familyName);
}

KelvaneLookAndFeel::~KelvaneLookAndFeel()
{
    // A font requested after this look and feel is gone makes a new holder.
    Fonts::deleteInstance();
}

void KelvaneLookAndFeel::setColours()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (palette::windowBackground));
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (palette::windowBackground));
    setColour (juce::TabbedComponent::outlineColourId, juce::Colour (transparent));
    setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (transparent));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (scrollThumb));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (textHighlight));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (caret));
}

void KelvaneLookAndFeel::installAsDefault()
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    // The cache is cleared after the switch, so faces cached under the previous default are looked
    // up again through this object.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr KelvaneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The framework on Linux looks families up among the installed fonts only, where the embedded
    // faces are not registered; so Work Sans and the default sans-serif resolve here, to the face of
    // their style. Other families, the monospaced one of the code editor among them, stay the
    // framework's.
    const auto& name = font.getTypefaceName();
    const auto isOurFamily = name == Fonts::familyName || name == juce::Font::getDefaultSansSerifFontName();

    // The holder is null while it is being made; in that case even our families fall through to
    // the framework.
    if (auto* fonts = Fonts::getInstance(); fonts != nullptr && isOurFamily)
        return fonts->getTypefaceForStyle (font.getTypefaceStyle());

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void KelvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // A pressed button gets only a gradient outline inset by 1 pixel, with no fill, whatever its
    // other state.
    if (down)
    {
        g.setGradientFill (palette::makeAccentGradient (w));
        g.drawRoundedRectangle (pressedInset, pressedInset, w - 2 * pressedInset, h - 2 * pressedInset,
                                palette::cornerSize, palette::outlineThickness);
        return;
    }

    // Hovered or toggled buttons fill edge to edge, wider than the resting fill, which is inset by
    // 2 pixels.
    if (highlighted || button.getToggleState())
    {
        g.setGradientFill (palette::makeAccentGradient (w));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, palette::cornerSize);
        return;
    }

    const auto buttonColour = button.findColour (juce::TextButton::buttonColourId);

    // The button colour matters only through its alpha: any visible colour becomes the accent
    // gradient, while a fully transparent one is drawn as it is and leaves the button unfilled.
    if (! button.isEnabled())
        g.setColour (juce::Colour (palette::disabledFill));
    else if (buttonColour.getAlpha() != 0)
        g.setGradientFill (palette::makeAccentGradient (w));
    else
        g.setColour (buttonColour);

    g.fillRoundedRectangle (restingInset, restingInset, w - 2 * restingInset, h - 2 * restingInset, palette::cornerSize);
}

juce::Font KelvaneLookAndFeel::fitButtonFont (const juce::TextButton& button)
{
    auto font = Fonts::regular ((float) button.getHeight() * buttonTextScale, textKerning);
    const auto room = button.getWidth() - buttonTextMargin;
    const auto text = button.getButtonText();

    // Height 40 and width 100 start at 22 pixels with 85 of room; each pass takes 0.1 off until
    // the rounded-up width fits. A button narrower than 15 pixels has no room, so the font shrinks
    // to the 0.1 floor.
    while ((int) std::ceil (font.getStringWidthFloat (text)) > room && font.getHeight() > smallestFontHeight)
        font.setHeight (juce::jmax (smallestFontHeight, font.getHeight() - fontShrinkStep));

    return font;
}

juce::Colour KelvaneLookAndFeel::buttonTextColour (const juce::TextButton& button, bool highlighted)
{
    // Only a disabled button that is neither hovered nor toggled uses the off colour, at half its
    // alpha.
    if (highlighted || button.getToggleState() || button.isEnabled())
        return juce::Colours::white;

    return button.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (disabledTextOpacity);
}

void KelvaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    g.setFont (fitButtonFont (button));
    g.setColour (buttonTextColour (button, highlighted));
    // Up to two lines, so fitted text may still wrap or be squashed by the framework.
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, buttonTextLines);
}

void KelvaneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Height 24 gives min(18, 15) × 1.1 = 16.5; the box is drawn at 16 pixels.
    const auto tick = juce::jmin ((float) button.getHeight() * tickBoxScale, tickBoxLargest) * tickBoxGrowth;
    const auto tickSize = (int) tick;
    const auto clipHeight = (float) g.getClipBounds().getHeight();
    // Centred in the clip bounds rather than in the button's height.
    const auto y = (int) ((clipHeight - tick) / 2.0f);
    const auto enabled = button.isEnabled();

    g.setColour (juce::Colour (tickBoxFill));
    g.fillRect (0, y, tickSize, tickSize);

    g.setColour (enabled ? juce::Colours::white : juce::Colour (tickBoxDisabled));
    g.drawRect (0, y, tickSize, tickSize, 1);

    if (button.getToggleState())
    {
        // The filled mark uses the unrounded size: 16.5 − 6 = 10.5 pixels, 3 pixels in from the
        // left, in the outline's colour.
        const auto inner = tick - 2 * tickInset;
        g.fillRect (tickInset, (clipHeight - inner) / 2.0f, inner, inner);
    }

    if (button.getButtonText().isEmpty())
        return;

    const auto textColour = button.findColour (juce::ToggleButton::textColourId);
    g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (disabledTextOpacity));
    // The text height also follows the clip height, and the text begins 5 pixels after the box.
    g.setFont (Fonts::regular (clipHeight * toggleTextScale, textKerning));
    g.drawFittedText (button.getButtonText(), tickSize + toggleTextGap, 0,
                      button.getWidth() - tickSize - toggleTextRightMargin, button.getHeight(),
                      juce::Justification::centredLeft, toggleTextLines);
}

void KelvaneLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, palette::cornerSize);
}

void KelvaneLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // Editors have no outline in any state.
}

void KelvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, comboCornerSize);

    // Width 200 and height 30 give a downward V through (178,13), (182,18) and (187,13).
    const auto middle = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath ((float) (width - arrowLeft), (float) (middle - arrowRise));
    arrow.lineTo ((float) (width - arrowMiddle), (float) (middle + arrowDrop));
    arrow.lineTo ((float) (width - arrowRight), (float) (middle - arrowRise));

    const auto alpha = box.isEnabled() ? arrowAlpha : disabledArrowAlpha;
    // The fixed alpha replaces the arrow colour's own; the pressed state and button area are
    // ignored.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (alpha));
    g.strokePath (arrow, juce::PathStrokeType (arrowThickness));
}

void KelvaneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 30 pixels on the right for the arrow and a 1-pixel border elsewhere.
    label.setBounds (1, 1, box.getWidth() - comboTextRightMargin, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void KelvaneLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool mouseOver, bool)
{
    const auto front = button.getToggleState();
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    juce::Path shape;
    // Only the top corners are rounded, capped at half the size so very small tabs still make a
    // valid shape.
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, juce::jmin (tabCornerSize, w / 2), juce::jmin (tabCornerSize, h / 2),
                               true, true, false, false);
    // The front tab takes the window colour; tabs behind it are darker.
    g.setColour (juce::Colour (front ? palette::windowBackground : backTab));
    g.fillPath (shape);

    g.setColour (front || mouseOver ? juce::Colours::white : juce::Colour (backTabText));
    g.setFont (Fonts::regular (h * buttonTextScale, textKerning));
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, false);
}

int KelvaneLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    const auto font = Fonts::regular ((float) tabDepth * buttonTextScale, textKerning);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText().trim()));
    // Depth 30 with 70 pixels of text gives 100, inside 60 to 240; 20 pixels of text would give
    // 50, raised to 60.
    return juce::jlimit (tabDepth * shortestTabInDepths, tabDepth * longestTabInDepths, textWidth + tabDepth);
}
