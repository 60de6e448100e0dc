/*
 * Exercises the crash-report library and the external handler process against a fake HTTP server.
 * Each test works on a fresh temporary database: it captures events through the library, or writes
 * envelopes and starts the handler directly, then checks the server's requests and the envelopes
 * still pending in the database. Shutting the library down, or closing the handler's channel,
 * makes the handler make a last upload pass and exit. That is why the tests wait for the handler
 * to end before counting what was kept.
 */
#include "platform/CrashEnvelope.h"
#include "platform/CrashHandlerProcess.h"
#include "platform/CrashReportLibrary.h"
#include "tests/platform/CrashTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

constexpr const char* release = "Zentrova@1.0.103";

// Must run before any capture. The handler path makes the library launch the test's handler, and
// the database is where envelopes are written before upload.
void startLibrary (const juce::File& database, const std::string& dsn)
{
    auto* options = sentry_options_new();
    sentry_options_set_release (options, release);
    sentry_options_set_handler_path (options, zentrova::test::getCrashHandler().getFullPathName().toRawUTF8());
    sentry_options_set_database_path (options, database.getFullPathName().toRawUTF8());
    sentry_options_set_dsn (options, dsn.c_str());
    ASSERT_EQ (sentry_init (options), 0);
}

void addCrumb (const juce::String& message)
{
    auto breadcrumb = sentry_value_new_breadcrumb ("default", message.toRawUTF8());
    sentry_value_set_by_key (breadcrumb, "category", sentry_value_new_string ("app"));
    sentry_add_breadcrumb (breadcrumb);
}

// Returns the captured event's id; a null id means the library took nothing, as after shutdown.
sentry_uuid_t captureTestException()
{
    auto exception = sentry_value_new_object();
    sentry_value_set_by_key (exception, "type", sentry_value_new_string ("LogException"));
    sentry_value_set_by_key (exception, "value", sentry_value_new_string ("disk full"));
    auto event = sentry_value_new_event();
    sentry_value_set_by_key (event, "exception", exception);
    return sentry_capture_event (event);
}

TEST (CrashReportLibrary, ACapturedEventIsAnEnvelopeWithReleaseUserExceptionAndTheNewestHundredBreadcrumbs)
{
    FakeServer server;
    // A 500 reply makes every upload fail, so the written envelope stays on disk to be inspected.
    server.on ("POST", zentrova::test::crashEnvelopePath, FakeReply::text ("busy", "text/plain", 500));
    const auto database = zentrova::test::makeTempFolder ("crash-db").getChildFile ("sentry");
    startLibrary (database, zentrova::test::crashDsnFor (server.url()));

    auto user = sentry_value_new_object();
    sentry_value_set_by_key (user, "email", sentry_value_new_string ("someone@example.com"));
    sentry_set_user (user);

    // Writes 105 crumbs while the test expects only the newest 100 to be kept, so crumbs 0 to 4
    // are dropped: the first kept is crumb 5 and the last is crumb 104.
    for (int i = 0; i < 105; ++i)
        addCrumb ("crumb " + juce::String (i));

    const auto id = captureTestException();
    ASSERT_FALSE (id.isNull());

    const auto file = CrashEnvelope::getFile (database, id.toString());
    ASSERT_TRUE (file.existsAsFile());
    const auto envelope = zentrova::test::parseEnvelope (file.loadFileAsString());

    EXPECT_EQ (envelope.header["event_id"].toString(), id.toString());
    EXPECT_EQ (envelope.item["type"].toString(), "event");
    EXPECT_EQ (envelope.event["event_id"].toString(), id.toString());
    EXPECT_EQ (envelope.event["release"].toString(), release);
    EXPECT_EQ (envelope.event["level"].toString(), "error");
    EXPECT_EQ (envelope.event["user"]["email"].toString(), "someone@example.com");
    EXPECT_EQ (envelope.event["exception"]["type"].toString(), "LogException");
    EXPECT_EQ (envelope.event["exception"]["value"].toString(), "disk full");

    const auto messages = zentrova::test::breadcrumbMessages (envelope.event);
    ASSERT_EQ (messages.size(), 100);
    EXPECT_EQ (messages[0], "crumb 5");
    EXPECT_EQ (messages[99], "crumb 104");
    EXPECT_EQ (envelope.event["breadcrumbs"][0]["category"].toString(), "app");
    EXPECT_EQ (envelope.event["breadcrumbs"][0]["type"].toString(), "default");

    // The server refused it: it stays for a later pass, also after the handler's last pass at the
    // end. The server has each try before the handler has its answer, so the handler's own end
    // tells that it is done.
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() > 0; }, webWaitMs));
    sentry_shutdown();
    // After shutdown the library no longer captures, which shows as a null id.
    EXPECT_TRUE (captureTestException().isNull());
    ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::isCrashHandlerRunningFor (database); }, webWaitMs));
    // At least two requests are expected: one when the event was captured and one from the last
    // pass at shutdown.
    EXPECT_GE (server.requestCount(), 2u) << "the last pass tried again";
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (zentrova::test::pendingEnvelopes (database).size(), 1);
}

TEST (CrashReportLibrary, TheHandlerSendsACapturedEventAtOnceAndDeletesItAfterAcceptance)
{
    FakeServer server;
    // The server accepts, so the handler deletes the envelope, and an empty pending list shows the
    // upload is done.
    server.on ("POST", zentrova::test::crashEnvelopePath, FakeReply::json ("{\"id\":\"x\"}"));
    const auto database = zentrova::test::makeTempFolder ("crash-db");
    startLibrary (database, zentrova::test::crashDsnFor (server.url()));
    addCrumb ("before the event");

    const auto id = captureTestException();
    // The test waits for the deletion before shutting down, so the single request counted below
    // comes from the immediate send, not from the last pass.
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::pendingEnvelopes (database).isEmpty(); }, webWaitMs));
    sentry_shutdown();

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    // The key from the test DSN reaches the server in the auth header.
    EXPECT_NE (requests[0].header ("x-sentry-auth").find ("sentry_key=publickey"), std::string::npos);
    EXPECT_EQ (requests[0].header ("content-type"), EnvelopeUploader::contentType);

    const auto sent = zentrova::test::parseEnvelope (juce::String::fromUTF8 (requests[0].body.data(), (int) requests[0].body.size()));
    EXPECT_EQ (sent.event["event_id"].toString(), id.toString());
    EXPECT_EQ (zentrova::test::breadcrumbMessages (sent.event), juce::StringArray ("before the event"));
}

TEST (CrashReportLibrary, TheHandlerMakesALastPassWhenTheProgramEndsAndKeepsWhatTheServiceDidNotAccept)
{
    enum class Service
    {
        accepts,
        fails,
        down,
        notConfigured
    };

    struct Case
    {
        Service service;
        size_t expectedKept;
    };

    // Only acceptance deletes. A failing server, an unreachable one or no DSN at all leaves both
    // written envelopes in place.
    const Case cases[] = {
        { Service::accepts, 0 },
        { Service::fails, 2 },
        { Service::down, 2 },
        { Service::notConfigured, 2 },
    };

    for (const auto& c : cases)
    {
        FakeServer server;
        server.on ("POST", zentrova::test::crashEnvelopePath,
                   c.service == Service::accepts ? FakeReply::json ("{}") : FakeReply::text ("no", "text/plain", 500));

        const auto dsn = c.service == Service::down          ? zentrova::test::unreachableCrashDsn()
                         : c.service == Service::notConfigured ? std::string()
                                                               : zentrova::test::crashDsnFor (server.url());

        const auto database = zentrova::test::makeTempFolder ("pending");
        // Writes two envelopes straight into the database, as if an earlier run had left them,
        // each with a 32-hex-digit id.
        for (const auto* id : { "0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210" })
            ASSERT_TRUE (CrashEnvelope::write (database, id, CrashEnvelope::format (id, juce::JSON::parse ("{\"level\":\"error\"}"))));

        CrashHandlerProcess handler;
        // An empty string from start means the process launched. For notConfigured, --dsn is
        // passed an empty string.
        ASSERT_EQ (handler.start (zentrova::test::getCrashHandler(), { "--database", database.getFullPathName(), "--dsn", dsn }), "");
        // Closing the channel is how the handler sees the program end, which triggers its last
        // pass and then its exit.
        handler.closeChannel();

        ASSERT_TRUE (waitUntil ([&] { return handler.hasExited(); }, webWaitMs));
        EXPECT_EQ ((size_t) zentrova::test::pendingEnvelopes (database).size(), c.expectedKept);

        // A reachable server is tried for both envelopes. The unreachable DSN points away from
        // this server, and with no DSN nothing is sent, so in both cases the server counts zero.
        if (c.service == Service::accepts || c.service == Service::fails)
            EXPECT_GE (server.requestCount(), 2u);
        else
            EXPECT_EQ (server.requestCount(), 0u);
    }
}
}
