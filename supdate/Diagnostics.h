#pragma once

#include <juce_core/juce_core.h>

namespace supdate
{
/** The library's own diagnostics. Lines go to the library's log file when one is set and are
    dropped otherwise; the program leaves it unset, tests set it to read the lines. Any thread. */
void logInfo (const juce::String& text);
void logWarning (const juce::String& text);
void logError (const juce::String& text);

/** "[YYYY-MM-DD HH:MM:SS] " + text, appended to the log file with "\r\n" line ends. */
void logLine (const juce::String& text);

/** Names the library's log file; an empty file stops the writing. */
void setLogFile (const juce::File& file);
}
