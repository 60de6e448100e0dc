#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Wrapped paragraph text whose height follows from the width it is laid out for. */
class SimpleText : public juce::Component
{
public:
    static constexpr float fontHeight = 16.0f;
    static constexpr float kerning = 0.05f;
    static constexpr float lineSpacing = 1.2f;
    static constexpr juce::uint32 textColour = 0xffdddddd;
    static constexpr float maxHeight = 10000000.0f;

    SimpleText() = default;

    void setText (const juce::String& text);
    /** Lays the text out again when the width changed. */
    void setWidth (float width);
    float getTextHeight() const { return layout.getHeight(); }

    void paint (juce::Graphics& g) override;
    void resized() override { repaint(); }

private:
    juce::AttributedString attributed;
    juce::TextLayout layout;
    float layoutWidth = -1.0f;

    JUCE_DECLARE_NON_COPYABLE (SimpleText)
};
