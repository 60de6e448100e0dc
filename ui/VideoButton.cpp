/*
 * Paints a stateless play overlay: a radial vignette, a translucent white disc and a black
 * triangle, all sized from the height and centred.
 */
#include "ui/VideoButton.h"

namespace
{
constexpr juce::uint8 vignetteAlpha = 140;
constexpr juce::uint8 symbolAlpha = 178;
constexpr float vignetteCorner = 5.0f;
constexpr float circleScale = 0.7f;
constexpr float triangleScale = 0.35f;
}

VideoButton::VideoButton() : juce::Button ("Video")
{
}

void VideoButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto cx = w / 2;
    const auto cy = h / 2;

    // The gradient is radial from the centre and reaches its darkest at the distance of the
    // top-left corner.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, (float) cx, (float) cy,
                                             juce::Colours::black.withAlpha (vignetteAlpha), 0.0f, 0.0f, true));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, vignetteCorner);

    const auto d = (int) ((float) h * circleScale);
    g.setColour (juce::Colours::white.withAlpha (symbolAlpha));
    g.fillEllipse ((float) (w - d) / 2.0f, (float) (h - d) / 2.0f, (float) d, (float) d);

    // Example with height 100: d = 70 and half = 24. The triangle is (cx-12, cy-24), (cx+24, cy),
    // (cx-12, cy+24), whose centroid sits on the centre.
    const auto half = (float) (int) ((float) d * triangleScale);
    juce::Path play;
    play.addTriangle ((float) cx - half / 2.0f, (float) cy - half, (float) cx + half, (float) cy,
                      (float) cx - half / 2.0f, (float) cy + half);
    g.setColour (juce::Colours::black.withAlpha (symbolAlpha));
    g.fillPath (play);
}
