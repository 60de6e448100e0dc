#pragma once

#include "ui/Prompter.h"

/** The framework's message boxes: a native modal OK/Cancel box and an asynchronous alert window,
    both with the warning icon. */
class NativePrompter : public Prompter
{
public:
    bool confirm (const juce::String& title, const juce::String& message) override;
    void warn (const juce::String& title, const juce::String& message) override;
};
