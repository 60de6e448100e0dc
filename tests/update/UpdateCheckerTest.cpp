/*
 * Runs UpdateChecker against a local test server that serves an RSS appcast. Setup points the
 * service config and the checker's appcast URL at that server, and every title and text the
 * checker reports is collected through its message callback. Each test serves a feed or an error
 * reply and starts a check. It then waits until isCheckRunning is false and compares the collected
 * messages and the requests the server saw. Stalled replies let tests act while a check is still
 * in flight.
 */
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using Message = std::pair<std::string, std::string>;

// The macOS item lists a much higher version ahead of the Windows item. The tests only pass if the
// checker reads just the Windows item, whose short version string, with its suffix, shows up in
// the message text.
std::string makeFeed (const std::string& version)
{
    return "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
           "<item><title>mac</title><enclosure url=\"https://e.com/Zentrova.dmg\" sparkle:version=\"9.0\" sparkle:os=\"macos\"/></item>"
           "<item><title>win</title><enclosure url=\"https://e.com/Setup.exe\" sparkle:version=\"" + version
         + "\" sparkle:shortVersionString=\"" + version + " (spring)\" sparkle:os=\"windows-x64\" length=\"5\""
           " sparkle:edSignature=\"ZWQ=\"/></item></channel></rss>";
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable must be set before reloadFromEnvironment so the config picks up this
        // server's address.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        checker.setAppcastUrl (juce::String (server.url() + "/v1/cast"));
        checker.setAppDetails ("Kelvanix", "Zentrova", "1.0.103");
    }

    void serve (const std::string& version)
    {
        server.on ("GET", "/v1/cast", FakeReply::text (makeFeed (version), "application/rss+xml"));
    }

    /** Runs one check to its end. */
    void check (bool withUi)
    {
        withUi ? checker.checkUpdateWithUi() : checker.checkUpdateWithoutUi();
        // The check must already be running when the call returns, so it starts at once and
        // finishes in the background; waitUntil returns false if it never ends.
        ASSERT_TRUE (checker.isCheckRunning());
        ASSERT_TRUE (waitUntil ([this] { return ! checker.isCheckRunning(); }));
    }

    FakeServer server;
    std::vector<Message> messages;
    UpdateChecker checker { [this] (const juce::String& title, const juce::String& text)
                            { messages.push_back ({ title.toStdString(), text.toStdString() }); } };
};

TEST_F (UpdateCheckerTest, ANewerVersionIsNamedOnceInTheBackgroundAndNothingIsDownloaded)
{
    serve ("1.0.104");
    const Message available { "Update available", "Zentrova 1.0.104 (spring) is available. You are using version 1.0.103." };

    check (false);
    EXPECT_EQ (std::vector<Message> { available }, messages);

    // A second background check of the same version adds nothing, so a version already announced
    // in the background is not announced again.
    check (false);
    EXPECT_EQ (std::vector<Message> { available }, messages);

    // A check with UI reports the update again, even though it was already announced.
    check (true);
    EXPECT_EQ ((std::vector<Message> { available, available }), messages);

    for (const auto& request : server.requests())
        EXPECT_EQ ("/v1/cast", request.path);
    // Three checks make three feed requests and nothing else, so the enclosure URL is never
    // fetched.
    EXPECT_EQ (3u, server.requestCount());
}

TEST_F (UpdateCheckerTest, WithoutANewerVersionOnlyTheCheckWithUiAnswers)
{
    serve ("1.0.103");
    check (false);
    // When no newer version exists, a background check stays silent.
    EXPECT_TRUE (messages.empty());

    check (true);
    EXPECT_EQ ((std::vector<Message> { { "No update available", "Zentrova 1.0.103 is the newest version." } }), messages);
}

TEST_F (UpdateCheckerTest, AFeedThatCannotBeReadIsReportedOnlyWhenAsked)
{
    // A 500 reply fails the check; only a check with UI turns that into a message.
    server.on ("GET", "/v1/cast", FakeReply::text ("oops", "text/plain", 500));
    check (false);
    EXPECT_TRUE (messages.empty());

    check (true);
    ASSERT_EQ (1u, messages.size());
    EXPECT_EQ ("Update check failed", messages[0].first);
}

TEST_F (UpdateCheckerTest, ACheckAskedForWhileOneRunsJoinsIt)
{
    auto slow = FakeReply::text (makeFeed ("1.0.103"), "application/rss+xml");
    // The reply stops after 10 bytes until releaseStalls, which keeps the first check running
    // while the second is asked for.
    slow.stallAfter = 10;
    server.on ("GET", "/v1/cast", slow);

    checker.checkUpdateWithoutUi();
    ASSERT_TRUE (waitUntil ([this] { return server.stalled() > 0; }));
    checker.checkUpdateWithUi();
    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([this] { return ! checker.isCheckRunning(); }));

    // One request shows that the second check joined the first. The single message can only come
    // from the UI request, because a background check of this version is silent.
    EXPECT_EQ (1u, server.requestCount());
    EXPECT_EQ (1u, messages.size());
}

TEST_F (UpdateCheckerTest, CleanUpEndsARunningCheckWithoutAnAnswer)
{
    // Version 2.0 would give an update message, so an empty message list proves cleanup dropped
    // the answer.
    auto slow = FakeReply::text (makeFeed ("2.0"), "application/rss+xml");
    slow.stallAfter = 10;
    server.on ("GET", "/v1/cast", slow);

    checker.init();
    checker.checkUpdateWithUi();
    ASSERT_TRUE (waitUntil ([this] { return server.stalled() > 0; }));
    checker.cleanup();
    server.releaseStalls();
    // Pumping messages gives any answer that was posted before cleanup a chance to arrive.
    zentrova::test::pumpMessages();

    EXPECT_FALSE (checker.isCheckRunning());
    EXPECT_TRUE (messages.empty());
}
}
