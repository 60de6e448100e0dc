#include "service/ServiceConfig.h"
#include "supdate/UpdateRequest.h"
#include "tests/supdate/SigningSupport.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

const char* const feed =
    "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
    "<item><title>Zentrova 1.0.104</title>"
    "<enclosure url=\"https://example.com/Setup.exe\" sparkle:version=\"1.0.104\" sparkle:os=\"windows-x64\" length=\"10\"/>"
    "</item></channel></rss>";

class RecordingFeedListener : public supdate::UpdateRequest::Listener
{
public:
    void updateRequestFinished (int newStatus, const supdate::UpdateItems& newItems) override
    {
        ++calls;
        status = newStatus;
        items = newItems;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int calls = 0;
    int status = -1;
    supdate::UpdateItems items;
    bool onMessageThread = false;
};

class UpdateRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
    }

    /** Reads the feed at the path and waits for the one report. */
    void read (const std::string& path)
    {
        request = std::make_unique<supdate::UpdateRequest> (juce::URL (server.url() + path), supdate::RequestOptions());
        request->setListener (&listener);
        request->startThread();
        ASSERT_TRUE (waitUntil ([this] { return listener.calls > 0; }));
    }

    FakeServer server;
    RecordingFeedListener listener;
    std::unique_ptr<supdate::UpdateRequest> request;
};

TEST_F (UpdateRequestTest, AFeedIsReadOnItsOwnThreadAndReportedOnceOnTheMessageThread)
{
    server.on ("GET", "/v2/cast", FakeReply::text (feed, "application/rss+xml"));
    read ("/v2/cast");

    EXPECT_EQ (supdate::UpdateRequest::ok, listener.status);
    ASSERT_EQ (1u, listener.items.size());
    EXPECT_EQ ("Zentrova 1.0.104", listener.items[0].title);
    EXPECT_EQ (10, listener.items[0].length);
    EXPECT_TRUE (listener.onMessageThread);

    zentrova::test::pumpMessages();
    EXPECT_EQ (1, listener.calls);
    EXPECT_EQ (1u, server.requestCount());
    EXPECT_EQ ("GET", server.requests()[0].method);
}

TEST_F (UpdateRequestTest, AnErrorPageThatIsWellFormedXmlIsAFeedWithoutItems)
{
    server.on ("GET", "/v2/cast", FakeReply::text ("<html><body><h1>Not Found</h1></body></html>", "text/html", 404));
    read ("/v2/cast");

    EXPECT_EQ (supdate::UpdateRequest::ok, listener.status);
    EXPECT_TRUE (listener.items.empty());
}

TEST_F (UpdateRequestTest, AFeedThatWouldHangTheFrameworksParserIsNotXml)
{
    server.on ("GET", "/cast", FakeReply::text ("<rss><??>e", "application/xml"));
    read ("/cast");

    EXPECT_EQ (supdate::UpdateRequest::notXml, listener.status);
}

TEST_F (UpdateRequestTest, AReplyThatIsNotXmlIsReportedAndDiagnosed)
{
    zentrova::test::CapturedDiagnostics diagnostics;
    server.on ("GET", "/v2/cast", FakeReply::json ("{\"items\": []}"));
    read ("/v2/cast");

    EXPECT_EQ (supdate::UpdateRequest::notXml, listener.status);
    EXPECT_TRUE (listener.items.empty());
    EXPECT_TRUE (diagnostics.contains ("] [INFO] Failed to parse XML: ")) << diagnostics.text();
}

TEST_F (UpdateRequestTest, AFeedThatCannotBeReachedHasNoStream)
{
    std::string closedUrl;
    {
        FakeServer gone;
        closedUrl = gone.url();
    }

    request = std::make_unique<supdate::UpdateRequest> (juce::URL (closedUrl + "/v2/cast"), supdate::RequestOptions());
    request->setListener (&listener);
    request->startThread();
    ASSERT_TRUE (waitUntil ([this] { return listener.calls > 0; }));

    EXPECT_EQ (supdate::UpdateRequest::noStream, listener.status);
    EXPECT_TRUE (listener.items.empty());
}

TEST_F (UpdateRequestTest, ARedirectToPlainHttpElsewhereIsNotFollowed)
{
    const auto elsewhere = "http://localhost:" + std::to_string (server.port()) + "/elsewhere";
    server.on ("GET", "/v2/cast", FakeReply::redirect (elsewhere));
    server.on ("GET", "/elsewhere", FakeReply::text (feed, "application/rss+xml"));
    read ("/v2/cast");

    EXPECT_TRUE (listener.items.empty());
    EXPECT_EQ (1u, server.requestCount());
}

TEST_F (UpdateRequestTest, ARequestDeletedWhileItsReplyIsHeldBackReportsNothing)
{
    auto reply = FakeReply::text (std::string (4096, ' ') + feed, "application/rss+xml");
    reply.stallAfter = 16;
    server.on ("GET", "/v2/cast", reply);

    request = std::make_unique<supdate::UpdateRequest> (juce::URL (server.url() + "/v2/cast"), supdate::RequestOptions());
    request->setListener (&listener);
    request->startThread();
    ASSERT_TRUE (waitUntil ([this] { return server.stalled() > 0; }));

    request.reset();
    server.releaseStalls();
    zentrova::test::pumpMessages();
    EXPECT_EQ (0, listener.calls);
}
}
