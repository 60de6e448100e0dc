/*
 * Builds report envelopes as newline-ended, one-line JSON texts and stores them under the event
 * id. Each one is written to a ".tmp" sibling and then renamed, so the final name only ever
 * appears with complete contents.
 */
#include "platform/CrashEnvelope.h"

#include "platform/EnvelopeUploader.h"

namespace
{
constexpr const char* temporarySuffix = ".tmp";
}

juce::String CrashEnvelope::formatHeaders (const juce::String& eventId)
{
    auto header = std::make_unique<juce::DynamicObject>();
    header->setProperty ("event_id", eventId);

    auto item = std::make_unique<juce::DynamicObject>();
    item->setProperty ("type", "event");

    // Each JSON text is rendered on one line, so the envelope has exactly one line per part.
    return juce::JSON::toString (juce::var (header.release()), true) + "\n"
           + juce::JSON::toString (juce::var (item.release()), true) + "\n";
}

juce::String CrashEnvelope::format (const juce::String& eventId, const juce::var& event)
{
    return formatHeaders (eventId) + juce::JSON::toString (event, true) + "\n";
}

juce::String CrashEnvelope::formatCrashHead (const juce::String& eventId, const juce::var& event)
{
    const auto payload = juce::JSON::toString (event, true).trimEnd();
    jassert (payload.endsWithChar ('}') && payload != "{}");

    // Drops the object's closing brace and opens an exception field, so {"a":1} becomes
    // {"a":1,"exception":{"type":" and the handler's appended parts close both objects. An empty
    // object would give "{," here, and the assertion rules that out.
    return formatHeaders (eventId) + payload.dropLastCharacters (1) + ",\"exception\":{\"type\":\"";
}

juce::File CrashEnvelope::getFile (const juce::File& databaseFolder, const juce::String& eventId)
{
    return databaseFolder.getChildFile (eventId + EnvelopeUploader::envelopeSuffix);
}

juce::File CrashEnvelope::getTemporaryFile (const juce::File& databaseFolder, const juce::String& eventId)
{
    return databaseFolder.getChildFile (eventId + EnvelopeUploader::envelopeSuffix + temporarySuffix);
}

bool CrashEnvelope::write (const juce::File& databaseFolder, const juce::String& eventId, const juce::String& text)
{
    const auto temporary = getTemporaryFile (databaseFolder, eventId);

    if (! temporary.replaceWithText (text, false, false, "\n"))
        return false;

    if (temporary.moveFileTo (getFile (databaseFolder, eventId)))
        return true;

    // A failed rename removes the copy, so no temporary file is left behind.
    temporary.deleteFile();
    return false;
}
