#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zentrova::test
{
/** How many pixels of the area (screen coordinates) the X server shows in exactly this colour:
    what the user sees there, whichever window of whichever process draws it. */
int countScreenPixels (juce::Rectangle<int> area, juce::Colour colour);

/** Whether the screen shows the colour over at least half of the area: a page of that colour
    shows there, not only a stray pixel or a strip of it. */
bool screenMostlyShows (juce::Rectangle<int> area, juce::Colour colour);
}
