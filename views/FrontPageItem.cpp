/*
 * Paints a tile's title band and hover outline over its children. The button's own paintButton
 * draws nothing, so the picture or video children show through everywhere except under the band.
 */
#include "views/FrontPageItem.h"

#include "ui/Fonts.h"

namespace
{
constexpr juce::uint32 bandColour = 0xcc151515;
constexpr juce::uint32 hoverOutline = 0xfff9a85f;
constexpr float titleHeight = 30.0f;
constexpr float titleKerning = 0.05f;
constexpr float outlineThickness = 1.0f;
}

FrontPageItem::FrontPageItem (const juce::String& tileTitle, const juce::String& tileTag)
    : juce::Button (tileTag), title (tileTitle), tag (tileTag)
{
    // The tile takes clicks but its children do not, so a click over the picture or video still
    // reaches this button.
    setInterceptsMouseClicks (true, false);
}

void FrontPageItem::paintOverChildren (juce::Graphics& g)
{
    // The band covers the bottom bandHeight (50) pixels at full width. It is drawn after the
    // children, so it always sits on top of the media.
    const juce::Rectangle<int> band (0, getHeight() - bandHeight, getWidth(), bandHeight);
    g.setColour (juce::Colour (bandColour));
    g.fillRect (band);

    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (titleHeight, titleKerning));
    g.drawText (title, band, juce::Justification::centred, true);

    if (isOver())
    {
        g.setColour (juce::Colour (hoverOutline));
        g.drawRect (getLocalBounds().toFloat(), outlineThickness);
    }
}
