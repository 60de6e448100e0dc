#pragma once

#include "platform/EnvelopeUploader.h"
#include "tests/support/FakeServer.h"

#include <juce_core/juce_core.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

/** A DSN on 127.0.0.1 where nobody listens: a port that was free a moment ago. */
inline std::string unreachableCrashDsn()
{
    const auto fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    const auto port = ntohs (address.sin_port);
    ::close (fd);
    return crashDsnFor ("http://127.0.0.1:" + std::to_string (port));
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
