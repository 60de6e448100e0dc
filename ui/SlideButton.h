#pragma once

#include "ui/Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An arrow button at an end of the image slider's thumbnail strip, fading into the strip. */
class SlideButton : public juce::Button
{
public:
    static constexpr int iconSize = 30;

    /** Icon::chevronLeft or Icon::chevronRight. */
    explicit SlideButton (int iconIndex);

    void resized() override;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    Icon icon;

    JUCE_DECLARE_NON_COPYABLE (SlideButton)
};
