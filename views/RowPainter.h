#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a row of the asset lists draws its separator line, its title and its version. */
namespace rowpainter
{
void paintRow (juce::Graphics& g, int width, int height, const juce::String& title, bool highlighted,
               const juce::String& version);
}
