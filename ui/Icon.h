#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One glyph of the built-in icon strip: white on transparent, stretched over the component. */
class Icon : public juce::Component
{
public:
    enum Index
    {
        boxes = 0,
        jug = 1,
        download = 2,
        refresh = 3,
        checkMark = 4,
        gear = 5,
        magnifier = 6,
        chevronDown = 7,
        threeBoxesUnderBar = 8,
        boxUnderBar = 9,
        chevronLeft = 10,
        chevronRight = 11,
        clear = 12,
        logo = 13,
        heartOutline = 14,
        heart = 15
    };

    static constexpr int cellWidth = 141;
    static constexpr int cellHeight = 118;
    static constexpr int stripWidth = 282;
    static constexpr int stripHeight = 2000;

    explicit Icon (int index);

    /** The strip, decoded once and shared by every icon. */
    static juce::Image getStrip();
    /** Where an icon's white glyph lies in the strip. */
    static juce::Rectangle<int> getCell (int index);

    int getIndex() const { return index; }

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    int index;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (Icon)
};
