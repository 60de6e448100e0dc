/*
 * Holds the drawing and styling helpers shared by the account pages: a title painter, caption and
 * field stylers that set a TextEditor's look, an opener for store web pages, and a colour scaler.
 * None of them keeps state between calls.
 */
#include "views/AccountPage.h"

#include "platform/SystemBrowser.h"
#include "service/ServiceConfig.h"
#include "ui/Fonts.h"

namespace accountpage
{
namespace
{
constexpr float titleHeight = 60.0f, titleKerning = 0.05f;
constexpr int titleY = 400, titleBoxHeight = 100;
constexpr float captionKerning = 0.02f;
}

void drawPageTitle (juce::Graphics& g, const juce::String& title, int width)
{
    g.setColour (juce::Colours::white);
    g.setFont (Fonts::semiBold (titleHeight, titleKerning));
    // The title is centred across the full width in a 100 px box starting at y 400, and is cut
    // with an ellipsis if it does not fit.
    g.drawText (title, 0, titleY, width, titleBoxHeight, juce::Justification::centred, true);
}

void styleCaption (juce::TextEditor& caption, float fontHeight, bool multiLine)
{
    caption.setReadOnly (true);
    caption.setMultiLine (multiLine);
    caption.setCaretVisible (false);
    caption.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    caption.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    caption.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    caption.setFont (Fonts::regular (fontHeight, captionKerning));
    caption.setJustification (juce::Justification::centred);
    // Zero indents let the centred text use the editor's whole width.
    caption.setIndents (0, 0);
}

bool openStorePage (const juce::String& path)
{
    // Returns what the browser reports, so the caller can tell whether the page opened.
    return SystemBrowser::get().open (ServiceConfig::get().getWebSitePage (path));
}

void styleField (juce::TextEditor& field, float fontHeight, const juce::String& hint)
{
    field.setFont (Fonts::regular (fontHeight));
    field.setJustification (juce::Justification::centredLeft);
    field.setTextToShowWhenEmpty (hint, juce::Colour (hintColour));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldBackground));
}

juce::Colour scaleBrightness (juce::Colour colour, float factor)
{
    // Each component is multiplied and truncated; for example, red 201 with factor 0.5 gives
    // 100.5, stored as 100. Factors from 0 to 1 keep every component in range.
    const auto scale = [factor] (juce::uint8 component) { return (juce::uint8) (int) ((float) component * factor); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()), colour.getAlpha());
}
}
