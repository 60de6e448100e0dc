#pragma once

#include <juce_core/juce_core.h>

/** The calling thread's last system error code (errno); 0 when there is none. */
int getLastErrorCode();

/** Clears the calling thread's last system error, so that a later read reports only new failures. */
void clearLastError();

/** The system's text for the calling thread's last error, with a trailing line break as the
    system message table gives it; empty when there is no error. */
juce::String getLastErrorText();

/** The system's text for the given error code, in the same form. */
juce::String getErrorText (int code);
