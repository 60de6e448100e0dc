/*
 * Tests AutoComplete against a FakeServer that serves the word list. SetUp points the service at
 * the fake before any AutoComplete is built, and each test scripts the reply. complete() is then
 * polled until the fetched list shows, which covers which word a prefix picks, which replies give
 * nothing, and destroying the object while its request is still held.
 */
#include "catalogue/AutoComplete.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

namespace
{
constexpr const char* wordsPath = "/v1/autocomplete";

class SearchCompletion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the reload, so the reloaded configuration picks up the fake server's address.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
    }

    /** Waits until the word list has been answered and delivered. */
    void waitForAnswer (const AutoComplete& completion, const juce::String& probe, const juce::String& expected)
    {
        ASSERT_TRUE (waitUntil ([&] { return completion.complete (probe) == expected; }));
    }

    FakeServer server;
};
}

TEST_F (SearchCompletion, CompletesToTheFirstWordWithThePrefix)
{
    auto reply = FakeReply::json (R"(["glitch", "glow", 5, null, {"w": "gl"}, "glowing", "Glare", true, "z"])");
    // Holds the reply part way, so complete() can be checked before any list has arrived.
    reply.stallAfter = 3;
    server.on ("GET", wordsPath, reply);

    AutoComplete completion;
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    EXPECT_EQ (completion.complete ("g"), "");

    server.releaseStalls();
    waitForAnswer (completion, "z", "z");

    struct Case { const char* prefix; const char* word; };
    // Non-string entries are skipped, and matching is case-sensitive and in list order. "g" gives
    // "glitch" though "glow" also fits, and "Glo" misses "Glare". An empty prefix, or one longer
    // than every word, gives nothing.
    const Case cases[] = {
        { "glo", "glow" }, { "g", "glitch" }, { "glow", "glow" }, { "glowi", "glowing" },
        { "Glo", "" }, { "Gl", "Glare" }, { "", "" }, { "5", "" }, { "true", "" }, { "glowings", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (completion.complete (c.prefix), c.word) << c.prefix;

    const auto request = server.requests().front();
    // The word list is fetched without credentials.
    EXPECT_FALSE (request.hasHeader ("authorization"));
}

TEST_F (SearchCompletion, FailedOrUnusableAnswersGiveNoCompletion)
{
    const FakeReply answers[] = {
        FakeReply::json (R"(["glow"])", 500),
        FakeReply::json (R"({"words": ["glow"]})"),
        FakeReply::json (R"(["glow")"),
        FakeReply::json (""),
    };

    for (const auto& answer : answers)
    {
        server.on ("GET", wordsPath, answer);
        server.clearRequests();

        // The first answer has been sent in full before the probe is even asked, so once the
        // probe's answer is here the first one has been delivered too.
        AutoComplete completion;
        ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0 && server.requestCount() == 1; }));
        // Rescripted only after the first fetch is over, so only the probe gets a usable list.
        server.on ("GET", wordsPath, FakeReply::json (R"(["probe"])"));
        AutoComplete probe;
        waitForAnswer (probe, "p", "probe");

        EXPECT_EQ (completion.complete ("g"), "") << answer.body;
        // The probe's list stays with the probe, and the first instance still has none.
        EXPECT_EQ (completion.complete ("p"), "") << answer.body;
    }
}

TEST_F (SearchCompletion, DestroyedWhileTheRequestRuns)
{
    auto reply = FakeReply::json (R"(["glow"])");
    // Held open, so the AutoComplete is destroyed while its request still runs.
    reply.stallAfter = 2;
    server.on ("GET", wordsPath, reply);

    {
        AutoComplete completion;
        ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    }

    // The reply finishes after its owner is gone, and messages are pumped so any delivery left for
    // it runs within the test.
    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));
    zentrova::test::pumpMessages();
}
