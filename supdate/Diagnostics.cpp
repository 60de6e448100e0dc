/*
 * Appends timestamped, level-tagged lines to one log file that all threads share, or drops them
 * while no file is named. A single mutex guards both the file name and each write. Lines from
 * different threads therefore never interleave, and a setLogFile call takes effect from the next
 * line on.
 */
#include "supdate/Diagnostics.h"

#include <mutex>

namespace supdate
{
namespace
{
constexpr size_t logBufferBytes = 16384;

std::mutex& logLock()
{
    // Built on first use, so the lock exists before any caller needs it.
    static std::mutex lock;
    return lock;
}

juce::File logFile;

juce::String formatTime (const juce::Time& time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S");
}

/** Every line end as "\r\n", whatever the text used. */
juce::String withWindowsLineEnds (const juce::String& text)
{
    // Turning every "\r\n" into "\n" first keeps existing pairs from becoming "\r\r\n": "a\r\nb\n"
    // ends up as "a\r\nb\r\n".
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}
}

void setLogFile (const juce::File& file)
{
    const std::lock_guard<std::mutex> guard (logLock());
    logFile = file;
}

void logLine (const juce::String& text)
{
    // The timestamp and text are put together before the lock is taken, which keeps the locked
    // section down to the file write.
    const auto line = "[" + formatTime (juce::Time::getCurrentTime()) + "] " + text;

    const std::lock_guard<std::mutex> guard (logLock());

    if (logFile == juce::File())
        return;

    // The stream is opened for each line and writes at the end of the file, so nothing stays open
    // between calls.
    juce::FileOutputStream out (logFile, logBufferBytes);

    if (out.openedOk())
        out.writeText (withWindowsLineEnds (line + "\n"), false, false, nullptr);
}

void logInfo (const juce::String& text) { logLine ("[INFO] " + text); }
void logWarning (const juce::String& text) { logLine ("[WARNING] " + text); }
void logError (const juce::String& text) { logLine ("[ERROR] " + text); }
}
