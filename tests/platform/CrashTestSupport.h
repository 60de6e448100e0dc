#pragma once

#include "platform/EnvelopeUploader.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LoopbackPort.h"

#include <juce_core/juce_core.h>


namespace zentrova::test
{
/** The crash handler executable built beside the program. */
inline juce::File getCrashHandler()
{
    return juce::File (ZENTROVA_CRASH_HANDLER_PATH);
}

/** The project number and key of the fake crash-report service. */
constexpr const char* crashProjectId = "42";
constexpr const char* crashPublicKey = "publickey";
constexpr const char* crashEnvelopePath = "/api/42/envelope/";

inline std::string crashDsnFor (const std::string& serverUrl)
{
    const auto scheme = std::string ("http://");
    return scheme + crashPublicKey + "@" + serverUrl.substr (scheme.size()) + "/" + crashProjectId;
}

/** A DSN on 127.0.0.1 where nobody listens. */
inline std::string unreachableCrashDsn()
{
    return crashDsnFor ("http://127.0.0.1:" + std::to_string (unusedLoopbackPort()));
}

/** The envelopes waiting in the folder. */
inline juce::Array<juce::File> pendingEnvelopes (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + EnvelopeUploader::envelopeSuffix);
}

/** The three lines of an envelope, parsed. */
struct ParsedEnvelope
{
    juce::var header, item, event;
};

inline ParsedEnvelope parseEnvelope (const juce::String& text)
{
    const auto lines = juce::StringArray::fromLines (text.trimEnd());

    if (lines.size() != 3)
        return {};

    return { juce::JSON::parse (lines[0]), juce::JSON::parse (lines[1]), juce::JSON::parse (lines[2]) };
}

/** The messages of the event's breadcrumbs, oldest first. */
inline juce::StringArray breadcrumbMessages (const juce::var& event)
{
    juce::StringArray messages;

    if (const auto* trail = event["breadcrumbs"].getArray())
        for (const auto& breadcrumb : *trail)
            messages.add (breadcrumb["message"].toString());

    return messages;
}
}
