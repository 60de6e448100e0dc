#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Covers a page while it waits; its caption shows only once the wait has lasted a while, so a
    quick load does not flash it. */
class LoadingComponent : public juce::Component,
                         private juce::Timer
{
public:
    static constexpr int captionDelayMs = 2000;

    explicit LoadingComponent (const juce::String& caption);

    const juce::Label& getCaption() const { return caption; }

    void resized() override;

private:
    void timerCallback() override;

    juce::Label caption;

    JUCE_DECLARE_NON_COPYABLE (LoadingComponent)
};
