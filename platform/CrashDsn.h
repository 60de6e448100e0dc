#pragma once

#include <juce_core/juce_core.h>

/** The crash-report service named by a DSN "scheme://publicKey@host[:port]/projectId": where
    reports go and how they are signed. Only https, or http to a loopback host, is accepted. */
class CrashDsn
{
public:
    /** Reads the DSN; isValid() tells whether it named a usable service. */
    explicit CrashDsn (const juce::String& dsn);

    bool isValid() const { return endpoint.isNotEmpty(); }

    /** "scheme://host[:port]/api/<projectId>/envelope/", empty when the DSN is not valid. */
    const juce::String& getEndpoint() const { return endpoint; }

    /** The value of the authentication header that the service expects with each report. */
    juce::String getAuthHeader() const;

    static constexpr const char* authHeaderName = "X-Sentry-Auth";

private:
    static bool isPlainToken (const juce::String& text);

    juce::String endpoint, publicKey;
};
