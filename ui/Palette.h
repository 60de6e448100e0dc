#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours and shapes that every page shares. */
namespace palette
{
constexpr juce::uint32 windowBackground = 0xff151515;
constexpr juce::uint32 accentStart = 0xfff78f61;
constexpr juce::uint32 accentEnd = 0xfff8a060;
constexpr juce::uint32 disabledFill = 0xff363636;
constexpr juce::uint32 strip = 0xff292929;
constexpr juce::uint32 dimmedBackdrop = 0x64000000;

constexpr float cornerSize = 4.0f;
constexpr float outlineThickness = 1.0f;

/** The orange accent: a horizontal gradient from x 0 to the width of the control being drawn. */
juce::ColourGradient makeAccentGradient (float width);
}
