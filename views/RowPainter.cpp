/*
 * Paints one row of a list in three steps: a separator line just above the bottom edge, then the
 * title at a fixed left offset, then, only when a version is given, "v " and the version in a
 * fixed box to the right.
 */
#include "views/RowPainter.h"

#include "ui/Fonts.h"

#include <cmath>

namespace rowpainter
{
namespace
{
constexpr juce::uint32 lineColour = 0x66bcbac2;
constexpr juce::uint32 highlightColour = 0xfff9a85f;
constexpr juce::uint32 versionColour = 0xffbcbac2;
constexpr float titleHeight = 18.0f, versionHeight = 14.0f;
constexpr int lineInset = 50, lineAboveBottom = 2;
constexpr int textX = 50, textY = 5, textBoxHeight = 50;
const juce::Rectangle<int> versionBox { 370, 5, 100, 50 };
}

void paintRow (juce::Graphics& g, int width, int height, const juce::String& title, bool highlighted,
               const juce::String& version)
{
    g.setColour (juce::Colour (lineColour));
    // The line is inset 50 from each side and sits 2 above the bottom; a 600 by 60 row gets a line
    // from (50, 58) to (550, 58).
    g.drawLine ((float) lineInset, (float) (height - lineAboveBottom), (float) (width - lineInset), (float) (height - lineAboveBottom), 1.0f);

    const auto titleFont = Fonts::regular (titleHeight);
    g.setFont (titleFont);
    g.setColour (highlighted ? juce::Colour (highlightColour) : juce::Colours::white);
    // The title box is as wide as the measured title rounded up, for example 123.4 becomes 124, so
    // the whole title fits in its box.
    const auto titleWidth = (int) std::ceil (titleFont.getStringWidthFloat (title));
    g.drawText (title, textX, textY, titleWidth, textBoxHeight, juce::Justification::centredLeft, true);

    // An empty version leaves only the line and the title.
    if (version.isEmpty())
        return;

    g.setFont (Fonts::regular (versionHeight));
    g.setColour (juce::Colour (versionColour));
    g.drawText ("v " + version, versionBox, juce::Justification::centredLeft, true);
}
}
