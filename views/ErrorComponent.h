/*
 * A closable panel that shows a failure message with a 40-pixel-high close button.
 */
#pragma once

#include "views/ClosablePanel.h"

/** The registration page's failure panel. */
class ErrorComponent : public ClosablePanel<juce::TextButton>
{
public:
    static constexpr int closeButtonHeight = 40;

    explicit ErrorComponent (const juce::String& message) : ClosablePanel (message, closeButtonHeight) {}
};
