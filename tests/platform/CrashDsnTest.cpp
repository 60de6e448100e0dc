#include "platform/CrashDsn.h"

#include <gtest/gtest.h>

namespace
{
TEST (CrashDsn, ReadsTheEndpointAndKeyAndRefusesWhatCouldSendReportsElsewhere)
{
    struct Case
    {
        const char* dsn;
        const char* endpoint;
    };

    // An empty endpoint marks a DSN that must be refused. Each row is checked for both the
    // endpoint and isValid, so the two must agree.
    const Case cases[] = {
        { "https://abc123@crash.zentrova.com/7", "https://crash.zentrova.com/api/7/envelope/" },
        { "https://abc123@Crash.Zentrova.com:8443/7", "https://crash.zentrova.com:8443/api/7/envelope/" },
        { "http://abc123@127.0.0.1:5000/42", "http://127.0.0.1:5000/api/42/envelope/" },
        { "http://abc123@localhost/42", "http://localhost/api/42/envelope/" },
        { "http://abc123@[::1]:5000/42", "http://[::1]:5000/api/42/envelope/" },
        { "http://abc123@127.0.0.1.example.net/42", "" },
        { "http://abc123@127.evil.com:5000/42", "" },
        { "http://abc123@crash.zentrova.com/7", "" },
        { "ftp://abc123@crash.zentrova.com/7", "" },
        { "https://crash.zentrova.com/7", "" },
        { "https://@crash.zentrova.com/7", "" },
        { "https://abc123@crash.zentrova.com/", "" },
        { "https://abc123@crash.zentrova.com/7/../../other", "" },
        { "https://abc123@crash.zentrova.com/7?x=1", "" },
        { "https://abc123@evil.com#@crash.zentrova.com/7", "" },
        { "https://abc123@crash.zentrova.com:port/7", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        const CrashDsn dsn (c.dsn);
        EXPECT_EQ (dsn.getEndpoint(), juce::String (c.endpoint)) << c.dsn;
        EXPECT_EQ (dsn.isValid(), juce::String (c.endpoint).isNotEmpty()) << c.dsn;
    }

    // The key before the @ goes into the auth header as sentry_key, with a comma closing that
    // field.
    EXPECT_TRUE (CrashDsn ("https://abc123@crash.zentrova.com/7").getAuthHeader().contains ("sentry_key=abc123,"));
}
}
