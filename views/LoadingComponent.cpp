/*
 * Adds the caption hidden and starts a timer; its first tick stops the timer and reveals the
 * caption, which then stays shown.
 */
#include "views/LoadingComponent.h"

#include "ui/Fonts.h"

namespace
{
constexpr float fontHeight = 16.0f, kerning = 0.05f;
}

LoadingComponent::LoadingComponent (const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (Fonts::regular (fontHeight, kerning));
    caption.setJustificationType (juce::Justification::centred);
    // Added hidden, unlike addAndMakeVisible.
    addChildComponent (caption);
    startTimer (captionDelayMs);
}

void LoadingComponent::timerCallback()
{
    stopTimer();
    caption.setVisible (true);
}

void LoadingComponent::resized()
{
    caption.setBounds (getLocalBounds());
}
