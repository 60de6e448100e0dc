/*
 * Builds the shared orange accent gradient from the palette's two colours.
 */
#include "ui/Palette.h"

namespace palette
{
juce::ColourGradient makeAccentGradient (float width)
{
    return juce::ColourGradient::horizontal (juce::Colour (accentStart), 0.0f, juce::Colour (accentEnd), width);
}
}
