/*
 * Draws the shared set-up look from the window's bounds alone, so each caller only passes its
 * title, text and text height. All positions are offsets from the window's centre, and
 * getButtonBounds uses the same centre, so a button placed there lines up with the painted box.
 */
#include "ui/SetupPanelPainter.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
// The 150-pixel box spans cy-75 to cy+75; the title covers cy-60 to cy-28, the text cy-28 to cy+30
// and the button cy+30 to cy+60.
constexpr int titleTop = -60;
constexpr int textTop = -28;
constexpr int textBoxHeight = 58;
constexpr int textLines = 3;
// A minimum horizontal scale of one: long text is never compressed horizontally to fit.
constexpr float noSquashing = 1.0f;
constexpr int buttonLeft = -60;
constexpr int buttonTop = 30;
constexpr int buttonWidth = 120;
constexpr int buttonHeight = 30;
}

void SetupPanelPainter::paint (juce::Graphics& g, juce::Rectangle<int> window, const juce::String& title,
                               const juce::String& text, float textHeight)
{
    const auto centre = window.getCentre();
    const auto left = centre.x - boxWidth / 2;

    g.fillAll (juce::Colour (palette::dimmedBackdrop));
    g.setColour (juce::Colour (palette::windowBackground));
    g.fillRect (left, centre.y - boxHeight / 2, boxWidth, boxHeight);

    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (titleHeight));
    g.drawText (title, left, centre.y + titleTop, boxWidth, (int) titleHeight, juce::Justification::centred, true);

    // Texts may hold a line break ("Please close Resolume in\norder to uninstall ..."): they are
    // laid out on up to three lines and end in an ellipsis when longer.
    g.setFont (Fonts::regular (textHeight));
    g.drawFittedText (text, left, centre.y + textTop, boxWidth, textBoxHeight, juce::Justification::centred, textLines,
                      noSquashing);
}

juce::Rectangle<int> SetupPanelPainter::getButtonBounds (juce::Rectangle<int> window)
{
    const auto centre = window.getCentre();
    // For a window centred at (500, 300) this gives (440, 330, 120, 30), centred below the text.
    return { centre.x + buttonLeft, centre.y + buttonTop, buttonWidth, buttonHeight };
}
