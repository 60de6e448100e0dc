/*
 * Draws the ribbons of catalogue tiles. The constructor renders a ribbon only when the shared
 * cache has none for its text. paint draws the cached image at a negative offset, so parts of it
 * fall outside the component. A ribbon is a square image, rotated about a pivot, holding a shadow
 * gradient, a coloured band and centred white text.
 */
#include "ui/Badge.h"

#include "ui/BadgeImageCache.h"
#include "ui/Fonts.h"

namespace
{
// In radians, turning the drawing about the point (100, 37).
constexpr float rotation = -0.5f;
constexpr float pivotX = 100.0f;
constexpr float pivotY = 37.0f;

constexpr float shadowTop = 10.0f;
constexpr float shadowBottom = 65.0f;
constexpr double shadowMiddle = 0.5;
constexpr juce::uint8 shadowAlpha = 178;

constexpr float bandTop = 25.0f;
constexpr float bandHeight = 25.0f;
constexpr float bandGradientEnd = 250.0f;
// Keeps 5/7 of each channel's distance from white.
constexpr float lighteningFactor = 0.71428573f;

constexpr float textHeight = 20.0f;

juce::uint8 lightenChannel (juce::uint8 channel)
{
    // For a channel of 100: 255 - 155 × 0.714 = 144.3, which the int cast truncates to 144.
    return (juce::uint8) (int) (255.0f - (float) (255 - channel) * lighteningFactor);
}
}

Badge::Badge (const juce::String& ribbonText, juce::Colour colour) : text (ribbonText)
{
    setInterceptsMouseClicks (false, false);

    if (! BadgeImageCache::contains (text))
        BadgeImageCache::set (text, renderRibbon (text, colour));
}

juce::Colour Badge::lighten (juce::Colour colour)
{
    return juce::Colour (lightenChannel (colour.getRed()), lightenChannel (colour.getGreen()),
                         lightenChannel (colour.getBlue()), colour.getAlpha());
}

juce::Image Badge::renderRibbon (const juce::String& ribbonText, juce::Colour colour)
{
    juce::Image ribbon (juce::Image::ARGB, ribbonSize, ribbonSize, true);
    juce::Graphics g (ribbon);
    // Set before any fill, so the shadow, the band and the text all turn together.
    g.addTransform (juce::AffineTransform::rotation (rotation, pivotX, pivotY));

    const auto width = (float) ribbonSize;
    // Transparent at y 10 and y 65, with black at alpha 178 halfway between.
    juce::ColourGradient shadow (juce::Colours::transparentBlack, 0.0f, shadowTop, juce::Colours::transparentBlack, 0.0f,
                                 shadowBottom, false);
    shadow.addColour (shadowMiddle, juce::Colours::black.withAlpha (shadowAlpha));
    g.setGradientFill (shadow);
    g.fillRect (0.0f, shadowTop, width, shadowBottom - shadowTop);

    g.setGradientFill (juce::ColourGradient::horizontal (colour, 0.0f, lighten (colour), bandGradientEnd));
    g.fillRect (0.0f, bandTop, width, bandHeight);

    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (textHeight));
    g.drawText (ribbonText, juce::Rectangle<float> (0.0f, bandTop, width, bandHeight), juce::Justification::centred, true);
    return ribbon;
}

void Badge::paint (juce::Graphics& g)
{
    // Empty text draws nothing, even if a ribbon is cached for it.
    if (text.isEmpty() || ! BadgeImageCache::contains (text))
        return;

    g.drawImageAt (BadgeImageCache::get (text), offsetX, offsetY);
}
