#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One tile of the front page: a picture or video under a title band. Its component name is the
    search that a click runs; a click anywhere on the tile reaches it. */
class FrontPageItem : public juce::Button
{
public:
    static constexpr int bandHeight = 50;

    FrontPageItem (const juce::String& title, const juce::String& tag);

    const juce::String& getTitle() const { return title; }
    const juce::String& getTag() const { return tag; }

    void paintButton (juce::Graphics&, bool, bool) override {}
    void paintOverChildren (juce::Graphics& g) override;

private:
    juce::String title, tag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontPageItem)
};
