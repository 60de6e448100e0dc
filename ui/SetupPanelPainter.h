#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look shared by the host-stop dialog and the host set-up panel: a dimmed window, a box in
    the window background, a title and a text, and the one button under them. */
class SetupPanelPainter
{
public:
    static constexpr int boxWidth = 450;
    static constexpr int boxHeight = 150;
    static constexpr float titleHeight = 32.0f;

    static void paint (juce::Graphics& g, juce::Rectangle<int> window, const juce::String& title,
                       const juce::String& text, float textHeight);

    /** Where the button lies in a window of this size. */
    static juce::Rectangle<int> getButtonBounds (juce::Rectangle<int> window);
};
