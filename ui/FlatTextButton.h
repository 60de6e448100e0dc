#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text link, optionally led by a grey prefix, that can run a catalogue search when clicked. */
class FlatTextButton : public juce::Button,
                       public juce::Button::Listener
{
public:
    static constexpr float fontKerning = 0.03f;
    static constexpr int prefixGap = 2;

    FlatTextButton (const juce::String& prefix, const juce::String& text, int fontHeight);
    ~FlatTextButton() override;

    /** Prefix width + gap (only when both texts are there) + text width, each rounded up. */
    int getIdealWidth() const;

    /** Replaces the link's text and repaints. */
    void setText (const juce::String& newText);
    const juce::String& getText() const { return text; }

    /** A click then searches the catalogue for the text, through the nearest search target above. */
    void setSearchLink (const juce::String& text);

    void resized() override {}
    void buttonClicked (juce::Button*) override;

    /** Placement of both texts; left and vertically centred unless an owner changes it. */
    int justification = juce::Justification::centredLeft;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::String searchText;
    juce::String prefix;
    juce::String text;
    juce::Font font;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (FlatTextButton)
};
