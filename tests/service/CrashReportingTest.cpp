/*
 * Tests crash reporting: the order in which startup checks its options, which user address lands
 * in reports, and that breadcrumbs and exceptions reach a report with secrets blanked out.
 * RefusingService runs a fake crash service that answers every upload with an error, so each
 * report stays as an envelope file in the test's database folder. readOnlyReport then parses the
 * event back out of that file. Tests that store an address in Settings must call forgetStoredEmail
 * afterwards so later tests start without one.
 */
#include "service/AccessToken.h"
#include "service/AppDataFolder.h"
#include "service/CrashReporting.h"
#include "service/Settings.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;

// The project number 3 at the end of dsn() is meant to lead here, since Sentry-style DSNs send
// project N to /api/N/envelope/.
constexpr const char* envelopePath = "/api/3/envelope/";

/** A crash-report service that refuses everything, so that reports stay on disk to be read. */
struct RefusingService
{
    // Every upload gets a 500 reply, so the reporter cannot send the envelope and keeps it on
    // disk.
    RefusingService() { server.on ("POST", envelopePath, FakeReply::text ("down for maintenance", "text/plain", 500)); }

    juce::String dsn() const { return "http://key@" + juce::String (server.url()).fromFirstOccurrenceOf ("://", false, false) + "/3"; }

    FakeServer server;
};

CrashReportOptions validOptions (const juce::File& database, const juce::String& dsn)
{
    // Fields go in the order release, DSN, handler path, database path, which is also the column
    // order of the cases table below.
    return { "Zentrova@1.0.103", dsn, ZENTROVA_CRASH_HANDLER_PATH, database.getFullPathName() };
}

/** The event of the only report in the folder. */
juce::var readOnlyReport (const juce::File& database)
{
    // Searches only the top level of the folder, and only for envelope files.
    const auto files = database.findChildFiles (juce::File::findFiles, false, "*.envelope");

    // Zero or several envelopes give a void var, so field lookups on the result come back empty
    // and the caller's comparisons fail.
    if (files.size() != 1)
        return {};

    // In an envelope the first line is its header, the second the item header and the third the
    // event JSON; trimEnd drops the trailing newline so the split adds no empty line.
    return juce::JSON::parse (juce::StringArray::fromLines (files[0].loadFileAsString().trimEnd())[2]);
}

void setStoredEmail (const juce::String& email)
{
    // Changes the value in memory without saving; the report tests read it back through Settings
    // during startup.
    Settings::getInstance()->getProperties()->setValue (Settings::emailKey, email);
}

/** Leaves the settings as a fresh run finds them: no address, no file. */
void forgetStoredEmail()
{
    auto* settings = Settings::getInstance();
    // Clearing the value, saving and then deleting the file leaves neither the in-memory value nor
    // a settings file for the next test.
    settings->getProperties()->removeValue (Settings::emailKey);
    settings->save();
    Settings::getSettingsFile().deleteFile();
    // Gives queued message-thread work a chance to run before the next test starts.
    zentrova::test::pumpMessages();
}

// The default handler path points beside the test program, where no handler exists, so startup
// must fail on its first check and create no "sentry" folder.
TEST (CrashReporting, WithoutTheHandlerBesideTheProgramStartUpFailsBeforeTouchingTheDataFolder)
{
    const auto options = getDefaultCrashReportOptions();
    EXPECT_EQ (options.release, "Zentrova@1.0.103");
    EXPECT_EQ (juce::File (options.handlerPath).getFileName(), "ZentrovaCrashHandler");
    EXPECT_EQ (juce::File (options.databasePath), getAppDataFolder().getChildFile ("sentry"));

    EXPECT_EQ (initCrashReporting(), "Crashhandler not found.");
    EXPECT_FALSE (getAppDataFolder().getChildFile ("sentry").exists());
}

TEST (CrashReporting, StartChecksHandlerThenDatabaseThenDsnThenRelease)
{
    const auto base = zentrova::test::makeTempFolder ("crash-start");
    const auto blocker = base.getChildFile ("blocker");
    // A plain file where a folder is needed, so creating "blocker/sentry" below it must fail.
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should go"));
    const auto database = base.getChildFile ("sentry");
    const auto dsn = juce::String ("https://key@crash.zentrova.com/3");

    struct Case
    {
        CrashReportOptions options;
        const char* expected;
        bool databaseMade;
    };

    // An empty, missing or directory handler path fails first; a database path below a file, or an
    // empty one, fails second; DSN and release are checked only after the folder exists, so only
    // those two rows expect it made.
    const Case cases[] = {
        { { "Zentrova@1.0.103", dsn, "", database.getFullPathName() }, "Crashhandler not found.", false },
        { { "Zentrova@1.0.103", dsn, base.getChildFile ("missing").getFullPathName(), database.getFullPathName() }, "Crashhandler not found.", false },
        { { "Zentrova@1.0.103", dsn, base.getFullPathName(), database.getFullPathName() }, "Crashhandler not found.", false },
        { { "Zentrova@1.0.103", dsn, ZENTROVA_CRASH_HANDLER_PATH, blocker.getChildFile ("sentry").getFullPathName() }, "Failed to create database directory", false },
        { { "Zentrova@1.0.103", dsn, ZENTROVA_CRASH_HANDLER_PATH, "" }, "Failed to create database directory", false },
        { { "Zentrova@1.0.103", "", ZENTROVA_CRASH_HANDLER_PATH, database.getFullPathName() }, "DSN not set", true },
        { { "", dsn, ZENTROVA_CRASH_HANDLER_PATH, database.getFullPathName() }, "Release not set", true },
    };

    for (const auto& c : cases)
    {
        // Each case starts without the folder, so databaseMade reflects only this call.
        database.deleteRecursively();
        EXPECT_EQ (startCrashReporter (c.options), c.expected) << c.expected;
        EXPECT_EQ (database.isDirectory(), c.databaseMade) << c.expected;
    }

    // A file already in the database folder must survive a successful start.
    const auto keptFile = database.getChildFile ("kept.envelope");
    ASSERT_TRUE (keptFile.replaceWithText ("earlier report"));
    EXPECT_EQ (startCrashReporter (validOptions (database, dsn)), "");
    EXPECT_EQ (keptFile.loadFileAsString(), "earlier report");
    // Shuts the reporter down so the next test can start its own.
    shutdownCrashReporting();
}

TEST (CrashReporting, TheUserIsTheStoredAddressOrTheFallbackWhenNobodyIsSignedIn)
{
    RefusingService service;

    // Each pass uses a new temporary folder, so readOnlyReport sees only that pass's envelope; the
    // empty address expects fallbackCrashUserEmail.
    for (const juce::String stored : { "", "signed.in@example.com" })
    {
        setStoredEmail (stored);
        const auto database = zentrova::test::makeTempFolder ("crash-user");
        ASSERT_EQ (initCrashReporting (validOptions (database, service.dsn())), "");
        captureException ("LogException", "Failed to open log file");
        // Shutdown comes before reading, after the refused upload has left the envelope on disk.
        shutdownCrashReporting();

        const auto expected = stored.isNotEmpty() ? stored : juce::String (fallbackCrashUserEmail);
        EXPECT_EQ (readOnlyReport (database)["user"]["email"].toString(), expected);
    }

    forgetStoredEmail();
}

TEST (CrashReporting, BreadcrumbsAndExceptionsReachTheReportWithoutSecrets)
{
    RefusingService service;
    const auto database = zentrova::test::makeTempFolder ("crash-secrets");
    const juce::String token = "eyWuuKaoJkTMEjF1JxO8.c2VjcmV0.dG9rZW4";
    // Setting the token lets the filter blank it out wherever it appears, not only after known key
    // names.
    AccessToken::set (token);
    ASSERT_EQ (startCrashReporter (validOptions (database, service.dsn())), "");
    setCrashUser ("someone@example.com");

    addBreadcrumb ("req", "GET https://api.zentrova.com/v1/profile?access_token=" + token + "&page=2");
    addBreadcrumb ("auth", "sign-in failed for form email=a@b.c&password=hunter2");
    // This breadcrumb (empty category) and the next (empty message) are expected to be dropped,
    // leaving three in the trail.
    addBreadcrumb ("", "no category");
    addBreadcrumb ("app", "");
    addUiBreadcrumb ("/store");
    captureException ("RequestException", "Authorization: Bearer " + token + " was refused, refresh_token=\"r-e-f-r-e-s-h\"");
    shutdownCrashReporting();
    AccessToken::set ({});

    // The raw envelope text is searched, so a secret left anywhere in the file fails the test, not
    // just one in the checked event fields.
    const auto files = database.findChildFiles (juce::File::findFiles, false, "*.envelope");
    ASSERT_EQ (files.size(), 1);
    const auto text = files[0].loadFileAsString();
    // The token's first two dot-separated parts are checked separately, so any part left behind is
    // caught.
    for (const auto* secret : { "eyWuuKaoJkTMEjF1JxO8", "c2VjcmV0", "hunter2", "r-e-f-r-e-s-h" })
        EXPECT_FALSE (text.contains (secret)) << secret;

    const auto event = readOnlyReport (database);
    EXPECT_EQ (event["exception"]["type"].toString(), "RequestException");
    EXPECT_TRUE (event["exception"]["value"].toString().contains ("was refused"));
    EXPECT_EQ (event["user"]["email"].toString(), "someone@example.com");

    const auto* trail = event["breadcrumbs"].getArray();
    ASSERT_NE (trail, nullptr);
    ASSERT_EQ (trail->size(), 3);

    const char* categories[] = { "req", "auth", "ui" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ ((*trail)[i]["category"].toString(), categories[i]);
        EXPECT_EQ ((*trail)[i]["level"].toString(), "info");
        EXPECT_EQ ((*trail)[i]["type"].toString(), "default");
    }

    // Redaction must keep the text after the token, here the page parameter.
    EXPECT_TRUE ((*trail)[0]["message"].toString().endsWith ("&page=2"));
    EXPECT_EQ ((*trail)[2]["message"].toString(), "/store");
}
}
