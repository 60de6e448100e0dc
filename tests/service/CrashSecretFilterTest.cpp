/*
 * Tests the secret filter: values after secret-looking keys are replaced with "[redacted]" while
 * the surrounding text is kept. This holds in query strings, JSON, form bodies, "Password:" prose
 * and Authorization headers. Ordinary sentences, including ones that only mention the word token,
 * and empty text pass through unchanged. A second test expects the current access token to be
 * blanked out wherever it appears, and only while it is set.
 */
#include "service/AccessToken.h"
#include "service/SecretFilter.h"

#include <gtest/gtest.h>

namespace
{
TEST (CrashSecretFilter, BlanksOutSecretsAndKeepsTheRestOfTheText)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    const Case cases[] = {
        { "GET /v1/me?access_token=abc123&page=2", "GET /v1/me?access_token=[redacted]&page=2" },
        { "{\"refresh_token\":\"r1\",\"name\":\"x\"}", "{\"refresh_token\":\"[redacted]\",\"name\":\"x\"}" },
        { "email=a@b.c&password=hunter2", "email=a@b.c&password=[redacted]" },
        { "Password: hunter2 was wrong", "Password: [redacted] was wrong" },
        { "Authorization: Bearer abc.def", "Authorization: [redacted] [redacted]" },
        { "client_secret=s3&x=1", "client_secret=[redacted]&x=1" },
        { "the token expired", "the token expired" },
        { "Download of asset 42 failed: 404", "Download of asset 42 failed: 404" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SecretFilter::redact (c.text), juce::String (c.expected)) << c.text;
}

TEST (CrashSecretFilter, TheCurrentAccessTokenIsBlankedOutWhereverItAppears)
{
    AccessToken::set ("tok-7f3a9c");
    EXPECT_EQ (SecretFilter::redact ("url /files/tok-7f3a9c/x and tok-7f3a9c"), "url /files/[redacted]/x and [redacted]");
    // Once the token is cleared, its old value is ordinary text again.
    AccessToken::set ({});
    EXPECT_EQ (SecretFilter::redact ("url /files/tok-7f3a9c/x"), "url /files/tok-7f3a9c/x");
}
}
