/*
 * Paints the button as a horizontal gradient from clear to opaque, opaque on the side the chevron
 * points to, with its icon centred two pixels off to the right and down.
 */
#include "ui/SlideButton.h"

namespace
{
constexpr juce::uint32 fade = 0xff202020;
constexpr int iconNudge = 2;
}

SlideButton::SlideButton (int iconIndex) : juce::Button ("slide"), icon (iconIndex)
{
    // The icon lets every click through to the button underneath.
    icon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);
}

void SlideButton::resized()
{
    icon.setBounds ((getWidth() - iconSize) / 2 + iconNudge, (getHeight() - iconSize) / 2 + iconNudge, iconSize, iconSize);
}

void SlideButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto opaque = juce::Colour (fade);
    const auto clear = opaque.withAlpha (0.0f);
    const auto w = (float) getWidth();
    // Any index other than chevronRight draws the left-pointing fade.
    const auto pointsRight = icon.getIndex() == Icon::chevronRight;

    g.setGradientFill (pointsRight ? juce::ColourGradient::horizontal (clear, 0.0f, opaque, w)
                                   : juce::ColourGradient::horizontal (opaque, 0.0f, clear, w));
    g.fillAll();
}
