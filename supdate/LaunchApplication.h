#pragma once

#include <juce_core/juce_core.h>

namespace supdate
{
/** How long a started process has to confirm its start. */
constexpr int launchConfirmTimeoutMs = 2000;

/** Starts the application with the arguments as its argument vector (no shell, nothing is
    re-parsed) and waits until the new process runs the application. Returns an error text, empty
    when it was started. A process whose start is not confirmed in time is ended, so that a failed
    launch never leaves a process behind. */
juce::String launchApplication (const juce::File& application, const juce::StringArray& arguments);

/** The command line as a person would type it, each part in double quotes; for the diagnostics. */
juce::String describeCommandLine (const juce::File& application, const juce::StringArray& arguments);

/** The text in double quotes, unless it already starts or ends with one; "" for the empty text. */
juce::String quoteArgument (const juce::String& text);

/** The system's message for the calling thread's last error; empty when there is none. */
juce::String getLastErrorText();
}
