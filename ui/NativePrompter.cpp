/*
 * Shows warnings through the framework: confirm returns true only when OK is chosen, while warn
 * returns at once and shows its box later.
 */
#include "ui/NativePrompter.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool NativePrompter::confirm (const juce::String& title, const juce::String& message)
{
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title,
                                                    message, nullptr, nullptr);
}

void NativePrompter::warn (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}
