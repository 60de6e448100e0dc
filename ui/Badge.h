#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A diagonal ribbon with a short text across the top corner of a catalogue tile. Each distinct
    text is rendered once; a later badge with the same text shows that first ribbon, whatever its
    own colour. Clicks fall through to the tile. */
class Badge : public juce::Component
{
public:
    static constexpr int ribbonSize = 200;
    static constexpr int offsetX = -70;
    static constexpr int offsetY = -20;

    Badge (const juce::String& text, juce::Colour colour);

    const juce::String& getText() const { return text; }

    /** The ribbon image of a text in a colour. */
    static juce::Image renderRibbon (const juce::String& text, juce::Colour colour);
    /** The lighter end of the band's gradient: each of red, green and blue moved 2/7 of the way
        to white, alpha kept. */
    static juce::Colour lighten (juce::Colour colour);

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (Badge)
};
