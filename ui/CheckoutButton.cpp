/*
 * Paints the button in the accent gradient, either as a filled rounded rectangle or as an outline,
 * depending on filled and the pointer, with white centred text at 45 % of the height (18 px for a
 * 40 px button).
 */
#include "ui/CheckoutButton.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
constexpr float inset = 2.0f;
constexpr float textScale = 0.45f;
constexpr float textKerning = 0.05f;
}

void CheckoutButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (palette::makeAccentGradient (w));

    // Only a filled button under the pointer uses the full bounds; every other case is inset by 2
    // px per side.
    const auto area = filled && highlighted
                          ? juce::Rectangle<float> (0.0f, 0.0f, w, h)
                          : juce::Rectangle<float> (inset, inset, juce::jmax (w - 2 * inset, 0.0f), juce::jmax (h - 2 * inset, 0.0f));

    // Only a secondary button away from the pointer is outlined; under the pointer it fills the
    // inset area.
    if (! filled && ! highlighted)
        g.drawRoundedRectangle (area, palette::cornerSize, palette::outlineThickness);
    else
        g.fillRoundedRectangle (area, palette::cornerSize);

    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (h * textScale, textKerning));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
