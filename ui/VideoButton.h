#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round play symbol laid over video thumbnails, with a vignette darkening the corners. */
class VideoButton : public juce::Button
{
public:
    VideoButton();

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE (VideoButton)
};
