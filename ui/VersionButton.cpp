/*
 * Paints a host-generation tile: a rounded fill, the generation's name, and a logo cut from a
 * shared sprite sheet. The logo uses the colour row while hovered or toggled on, and the grey row
 * otherwise.
 */
#include "ui/VersionButton.h"

#include "BinaryData.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
constexpr juce::uint32 restingText = 0xffbcbac2;
constexpr float nameHeight = 22.0f;
constexpr float nameKerning = 0.01f;
constexpr int nameBottomOffset = 40;
constexpr int nameBoxHeight = 30;
const juce::Rectangle<int> logoDestination (20, 20, 141, 130);
}

// A name containing "6" makes a generation 6 tile, and every other name counts as generation 7.
VersionButton::VersionButton (const juce::String& name)
    : juce::Button (name), logo (getLogoSheet()), generation7 (! name.contains ("6"))
{
    setRepaintsOnMouseActivity (true);
}

juce::Image VersionButton::getLogoSheet()
{
    return juce::ImageCache::getFromMemory (BinaryData::HostLogos_png, BinaryData::HostLogos_pngSize);
}

juce::Rectangle<int> VersionButton::getLogoCell (bool forGeneration7, bool inColour)
{
    // Example: generation 7 in grey gives the cell (282, 262, 282, 261).
    return { forGeneration7 ? logoCellWidth : 0, inColour ? 0 : greyRowY, logoCellWidth, logoCellHeight };
}

// The button's own over state follows the pointer as its mouse events report it, rather than
// asking where the pointer is while painting.
void VersionButton::paintButton (juce::Graphics& g, bool pointerOver, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (juce::Colour (palette::disabledFill));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, palette::cornerSize);

    g.setColour (pointerOver ? juce::Colours::white : juce::Colour (restingText));
    g.setFont (Fonts::regular (nameHeight, nameKerning));
    g.drawText (generation7 ? "Resolume 7" : "Resolume 6", 0, h - nameBottomOffset, w, nameBoxHeight,
                juce::Justification::centred, true);

    const auto cell = getLogoCell (generation7, pointerOver || getToggleState());
    // The 282 by 261 cell is drawn scaled into a 141 by 130 area at (20, 20), about half size.
    g.drawImage (logo, logoDestination.getX(), logoDestination.getY(), logoDestination.getWidth(),
                 logoDestination.getHeight(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
}
