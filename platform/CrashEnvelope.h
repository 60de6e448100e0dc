#pragma once

#include <juce_core/juce_core.h>

/** The file format of one report: three JSON lines, the envelope header with the event id, the
    item header, and the event itself. Files are named by the event id and written atomically. */
class CrashEnvelope
{
public:
    /** The whole envelope of an event. */
    static juce::String format (const juce::String& eventId, const juce::var& event);

    /** The envelope of a fatal-signal report up to the point where the signal's name follows. The
        signal handler completes it with the name, valueSeparator, the description,
        timestampSeparator, the time in seconds and ending. */
    static juce::String formatCrashHead (const juce::String& eventId, const juce::var& event);

    static constexpr const char* valueSeparator = "\",\"value\":\"";
    static constexpr const char* timestampSeparator = "\"},\"timestamp\":";
    static constexpr const char* ending = "}\n";

    /** Where the envelope of an event lies in the database folder. */
    static juce::File getFile (const juce::File& databaseFolder, const juce::String& eventId);

    /** The file an envelope is written to before it is renamed into place. */
    static juce::File getTemporaryFile (const juce::File& databaseFolder, const juce::String& eventId);

    /** Writes the text beside its final place, then renames it there. */
    static bool write (const juce::File& databaseFolder, const juce::String& eventId, const juce::String& text);

private:
    static juce::String formatHeaders (const juce::String& eventId);
};
