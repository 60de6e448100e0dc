#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The host-generation tile of the settings page: the host's name and logo, in colour while the
    pointer is over it or it is the active generation. */
class VersionButton : public juce::Button
{
public:
    static constexpr int logoCellWidth = 282;
    static constexpr int logoCellHeight = 261;
    static constexpr int greyRowY = 262;

    explicit VersionButton (const juce::String& name);

    bool isGeneration7() const { return generation7; }

    /** The host-logo sheet, decoded once and shared. */
    static juce::Image getLogoSheet();
    /** The logo cell of a generation, in colour or grey. */
    static juce::Rectangle<int> getLogoCell (bool generation7, bool inColour);

    void resized() override {}

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Image logo;
    bool generation7;

    JUCE_DECLARE_NON_COPYABLE (VersionButton)
};
