#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zentrova::test
{
/** Input as a user of the test's own X server gives it, for windows of other processes (an
    embedded web page) that no component of the test can reach: the screen is read and clicked
    through the server (XTest). */
namespace screenclick
{
/** Clicks the middle of what the screen shows in exactly this colour inside the area (screen
    coordinates); false, clicking nothing, while it shows fewer than minimumPixels of it. */
bool clickColour (juce::Rectangle<int> area, juce::Colour colour, int minimumPixels);
}
}
