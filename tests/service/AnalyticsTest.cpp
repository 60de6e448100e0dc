/*
 * Tests the analytics path end to end against a fake measurement service on the loopback
 * interface. The fixture's handler answers each POST to /batch with the next queued status, or the
 * fixed one once the queue is empty. It keeps request bodies only for 2xx answers, and
 * acceptedHits splits each kept body into one hit per line of &-separated key=value pairs. The
 * tests drive GoogleAnalyticsDestination directly or through the singleton. They check fields and
 * dimensions, which event types are sent, back-off after refusals, saving unsent events to an XML
 * file at shutdown and resending them on the next start, unreadable and unwritable files, and
 * batch limits.
 */
#include "platform/MachineFingerprint.h"
#include "platform/SystemInfo.h"
#include "service/AppDataFolder.h"
#include "service/CrashReporting.h"
#include "service/FileReplacement.h"
#include "service/GoogleAnalyticsDestination.h"
#include "service/ServiceConfig.h"
#include "service/XmlReader.h"
#include "service/Zentrolytics.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlCharacters.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::RecordedRequest;
using Event = juce::AnalyticsDestination::AnalyticsEvent;
using Hit = std::map<juce::String, juce::String>;

// Upper bound for waits on sends, which are spaced by a period that doubles after each refusal.
constexpr int longWaitMs = 30000;

// Splits at & and each pair at its first =, unescaping only the value. A pair without = becomes a
// key with an empty value, and a repeated key keeps its last value.
Hit parseHit (const juce::String& line)
{
    Hit hit;

    for (const auto& pair : juce::StringArray::fromTokens (line, "&", {}))
        hit[pair.upToFirstOccurrenceOf ("=", false, false)] = juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false));

    return hit;
}

// A second way for sending to fail besides a 500 answer: a /batch address on the port
// unusedLoopbackPort gives.
std::string unreachableUrl()
{
    return "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/batch";
}

Event makeEvent (const juce::String& name, int type, const std::map<juce::String, juce::String>& parameters = {})
{
    // The timestamp is the millisecond counter at creation; the user id user-1 is what the
    // destination's hits must carry as cid.
    Event event { name, type, juce::Time::getMillisecondCounter(), {}, "user-1", {} };

    for (const auto& [key, value] : parameters)
        event.parameters.set (key, value);

    return event;
}

/** A measurement service on 127.0.0.1 that answers with a chosen status and keeps the bodies it
    accepted. */
class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Under lock: queued answers are used first, one per request, then the fixed status. After
        // answerNext ({ 200, 500 }) the first request gets 200, the second 500 and every later one
        // status.
        server.on ("POST", "/batch", [this] (const RecordedRequest& request)
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto answer = answers.empty() ? status : answers.front();
            if (! answers.empty())
                answers.erase (answers.begin());

            // True for 200 to 299 only, so a refused batch adds no hits here.
            if (answer / 100 == 2)
                accepted.push_back (juce::String::fromUTF8 (request.body.data(), (int) request.body.size()));

            return FakeReply::text ("", "image/gif", answer);
        });
    }

    std::unique_ptr<GoogleAnalyticsDestination> makeDestination (const std::string& url = {})
    {
        // An empty url means this server's /batch. Every destination in a test shares savedFile,
        // so a later one reads what an earlier one saved.
        return std::make_unique<GoogleAnalyticsDestination> (url.empty() ? server.url() + "/batch" : url, savedFile);
    }

    void answerAlways (int newStatus)
    {
        const std::lock_guard<std::mutex> guard (lock);
        status = newStatus;
    }

    void answerNext (std::vector<int> statuses)
    {
        const std::lock_guard<std::mutex> guard (lock);
        answers = std::move (statuses);
    }

    std::vector<juce::String> acceptedBodies()
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Returned as a copy, so callers iterate outside the lock.
        return accepted;
    }

    std::vector<Hit> acceptedHits()
    {
        std::vector<Hit> hits;

        // One hit per line of every accepted body, in arrival order.
        for (const auto& body : acceptedBodies())
            for (const auto& line : juce::StringArray::fromLines (body))
                hits.push_back (parseHit (line));

        return hits;
    }

    bool waitForHits (size_t count, int timeoutMs = longWaitMs)
    {
        // At least count, so extra hits also end the wait; callers check the exact count
        // afterwards.
        return zentrova::test::waitUntil ([&] { return acceptedHits().size() >= count; }, timeoutMs);
    }

    zentrova::test::FakeServer server;
    juce::File savedFile = zentrova::test::makeTempFolder ("analytics").getChildFile ("analytics_events.xml");

private:
    std::mutex lock;
    // The answer used once answers is empty.
    int status = 200;
    std::vector<int> answers;
    std::vector<juce::String> accepted;
};

TEST_F (AnalyticsTest, TheProgramsEventsArriveWithTheirParametersAndTheCurrentPage)
{
    // Set before reloading the configuration, so the singleton sends to this server and reports
    // de-AT as its language.
    setenv ("ZENTROVA_ANALYTICS_URL", server.url().c_str(), 1);
    setenv ("LC_ALL", "de_AT.UTF-8", 1);
    ServiceConfig::reloadFromEnvironment();
    // Deleting the default saved file keeps events left by earlier runs from adding hits.
    GoogleAnalyticsDestination::getDefaultSavedEventsFile().deleteFile();

    const auto crashDatabase = zentrova::test::makeTempFolder ("analytics-crumbs");
    // Crash reporting is started so that the page view leaves a breadcrumb, with envelopes written
    // to the temporary folder.
    ASSERT_EQ (startCrashReporter ({ "Zentrova@1.0.103", "http://key@127.0.0.1:1/3", ZENTROVA_CRASH_HANDLER_PATH, crashDatabase.getFullPathName() }), "");

    auto* analytics = Zentrolytics::getInstance();
    ASSERT_NE (analytics, nullptr);
    analytics->appStarted();
    analytics->setHostVersion ("7.13.2");
    analytics->pageView ("Front Page");
    analytics->logError ("install", "Archive corrupt, access_token=abc123");
    analytics->appStopped();
    // A second appStopped adds no hit: start, page view, error and stop make the four awaited
    // below.
    analytics->appStopped();

    captureException ("Check", "after the page view");
    shutdownCrashReporting();
    const auto reports = crashDatabase.findChildFiles (juce::File::findFiles, false, "*.envelope");
    ASSERT_EQ (reports.size(), 1);
    // The envelope's third line is parsed as JSON; its first breadcrumb must be the page view as a
    // ui crumb holding the page's path.
    const auto report = juce::JSON::parse (juce::StringArray::fromLines (reports[0].loadFileAsString().trimEnd())[2]);
    EXPECT_EQ (report["breadcrumbs"][0]["category"].toString(), "ui");
    EXPECT_EQ (report["breadcrumbs"][0]["message"].toString(), "/front-page");

    // Hits arrive asynchronously, so all four are awaited before the singletons are deleted.
    ASSERT_TRUE (waitForHits (4));
    Zentrolytics::deleteInstance();
    juce::Analytics::deleteInstance();
    // The environment is restored and reloaded, so later tests use the default configuration.
    unsetenv ("ZENTROVA_ANALYTICS_URL");
    unsetenv ("LC_ALL");
    ServiceConfig::reloadFromEnvironment();

    const auto hits = acceptedHits();
    ASSERT_EQ (hits.size(), 4u);

    const auto userId = Zentrolytics::getAnalyticsUserId();
    EXPECT_EQ (userId.length(), 32);
    EXPECT_TRUE (userId.containsOnly ("0123456789abcdef"));
    // The user id is 32 lowercase hex digits and is not the machine fingerprint.
    EXPECT_NE (userId, MachineFingerprint::get());

    // Every hit carries the same protocol version, anonymised-IP flag, app, locale and system
    // fields.
    for (const auto& hit : hits)
    {
        EXPECT_EQ (hit.at ("v"), "1");
        EXPECT_EQ (hit.at ("aip"), "1");
        EXPECT_TRUE (hit.at ("tid").startsWith ("UA-"));
        EXPECT_EQ (hit.at ("cid"), userId);
        EXPECT_EQ (hit.at ("an"), "Zentrova");
        EXPECT_EQ (hit.at ("av"), "1.0.103");
        EXPECT_EQ (hit.at ("aid"), "com.kelvanix.zentrova");
        EXPECT_EQ (hit.at ("ds"), "app");
        EXPECT_EQ (hit.at ("ul"), "de-AT");
        EXPECT_EQ (hit.at ("cd2"), "win");
        EXPECT_EQ (hit.at ("cd3"), SystemInfo::getOperatingSystemName());
    }

    // Hits keep call order: start, page view, error, stop.
    EXPECT_EQ (hits[0].at ("t"), "event");
    EXPECT_EQ (hits[0].at ("ec"), "info");
    EXPECT_EQ (hits[0].at ("ea"), "appStarted");
    EXPECT_EQ (hits[0].at ("sc"), "start");

    EXPECT_EQ (hits[1].at ("t"), "pageview");
    EXPECT_EQ (hits[1].at ("dh"), "zentrova.com");
    EXPECT_EQ (hits[1].at ("dp"), "/front-page");
    EXPECT_EQ (hits[1].at ("dt"), "Front Page");

    EXPECT_EQ (hits[2].at ("ec"), "error");
    EXPECT_EQ (hits[2].at ("ea"), "install");
    // The token's value is replaced by [redacted]. The error also carries the page last viewed and
    // the host version as cd1.
    EXPECT_EQ (hits[2].at ("el"), "Archive corrupt, access_token=[redacted]");
    EXPECT_EQ (hits[2].at ("dp"), "/front-page");
    EXPECT_EQ (hits[2].at ("dt"), "Front Page");
    EXPECT_EQ (hits[2].at ("cd1"), "7.13.2");

    EXPECT_EQ (hits[3].at ("ea"), "appStopped");
    EXPECT_EQ (hits[3].at ("sc"), "end");
    // The stop hit has no label.
    EXPECT_EQ (hits[3].count ("el"), 0u);
}

TEST_F (AnalyticsTest, OnlyErrorAndInfoCustomEventsAreSentAndDimensionsAboveTwentyAreIgnored)
{
    // Dimension 21 is ignored while 4 is added to every hit. A custom event named other is
    // dropped, and info and error send their a parameter as the action.
    auto destination = makeDestination();
    destination->setCustomDimension (4, "four");
    destination->setCustomDimension (21, "too high");
    destination->logEvent (makeEvent ("other", GoogleAnalyticsDestination::customEvent, { { "a", "dropped" } }));
    destination->logEvent (makeEvent ("info", GoogleAnalyticsDestination::customEvent, { { "a", "checked" } }));
    destination->logEvent (makeEvent ({}, GoogleAnalyticsDestination::pageViewEvent, { { "name", "Detail" }, { "url", "/assets/neon tunnel" } }));
    destination->logEvent (makeEvent ("error", GoogleAnalyticsDestination::customEvent, { { "a", "buy" } }));

    ASSERT_TRUE (waitForHits (3));
    destination.reset();

    const auto hits = acceptedHits();
    ASSERT_EQ (hits.size(), 3u);
    EXPECT_EQ (hits[0].at ("ec"), "info");
    EXPECT_EQ (hits[0].at ("ea"), "checked");
    // The info event comes before any page view, so it has no label and no page; the error after
    // the page view carries its title.
    EXPECT_EQ (hits[0].count ("el"), 0u);
    EXPECT_EQ (hits[0].count ("dp"), 0u);
    // After unescaping, the page path keeps its space.
    EXPECT_EQ (hits[1].at ("dp"), "/assets/neon tunnel");
    EXPECT_EQ (hits[2].at ("ea"), "buy");
    EXPECT_EQ (hits[2].at ("dt"), "Detail");

    for (const auto& hit : hits)
    {
        EXPECT_EQ (hit.at ("cd4"), "four");
        EXPECT_EQ (hit.count ("cd21"), 0u);
        EXPECT_EQ (hit.at ("cid"), "user-1");
    }
}

TEST_F (AnalyticsTest, RefusedSendsDoubleThePeriodAndKeepTheEventsUntilTheyAreAccepted)
{
    // With every send refused, the period goes 1000, 2000, 4000. Once answers succeed it returns
    // to 1000, and the three kept events arrive.
    answerAlways (500);
    auto destination = makeDestination();

    for (int i = 0; i < 3; ++i)
        destination->logEvent (makeEvent ("error", GoogleAnalyticsDestination::customEvent, { { "a", "try" }, { "l", juce::String (i) } }));

    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return destination->getPeriodMs() == 4000; }, longWaitMs));
    answerAlways (200);
    ASSERT_TRUE (waitForHits (3));
    EXPECT_TRUE (zentrova::test::waitUntil ([&] { return destination->getPeriodMs() == 1000; }));
    destination.reset();

    const auto hits = acceptedHits();
    ASSERT_EQ (hits.size(), 3u);
    // Labels 0, 1, 2 in order show the kept events are resent in the order they were logged.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (hits[(size_t) i].at ("el"), juce::String (i));
}

TEST_F (AnalyticsTest, UnsentEventsSurviveARestartInTheFileAndArriveOnceAfterwards)
{
    // Runs twice: once with this server answering 500, and once with an address nothing answers
    // on. Both must leave the events in the file at shutdown.
    for (const auto& failingUrl : { std::string(), unreachableUrl() })
    {
        savedFile.deleteFile();
        answerAlways (500);
        auto first = makeDestination (failingUrl);

        auto signedIn = makeEvent ("error", GoogleAnalyticsDestination::customEvent, { { "a", "sign in" }, { "l", "wrong password" } });
        signedIn.userProperties.set ("test", "2");
        first->logEvent (makeEvent ({}, GoogleAnalyticsDestination::startOfUse));
        first->logEvent (makeEvent ({}, GoogleAnalyticsDestination::pageViewEvent, { { "name", "Store" }, { "url", "/store" } }));
        first->logEvent (signedIn);
        // Destroying the destination writes its three unsent events to savedFile.
        first.reset();

        const auto xml = juce::parseXML (savedFile);
        ASSERT_NE (xml, nullptr);
        // An XML declaration, then an events element with one google_analytics_event child per
        // event. Each child holds the name, the type (0 for a custom event), the timestamp and the
        // user id, with child elements for parameters and user properties.
        EXPECT_TRUE (savedFile.loadFileAsString().startsWith ("<?xml"));
        EXPECT_TRUE (xml->hasTagName ("events"));
        ASSERT_EQ (xml->getNumChildElements(), 3);
        const auto* saved = xml->getChildElement (2);
        EXPECT_TRUE (saved->hasTagName ("google_analytics_event"));
        EXPECT_EQ (saved->getStringAttribute ("name"), "error");
        EXPECT_EQ (saved->getIntAttribute ("type"), 0);
        EXPECT_EQ (saved->getStringAttribute ("timestamp"), juce::String ((juce::int64) signedIn.timestamp));
        EXPECT_EQ (saved->getStringAttribute ("user_id"), "user-1");
        EXPECT_EQ (saved->getChildByName ("parameters")->getStringAttribute ("l"), "wrong password");
        EXPECT_EQ (saved->getChildByName ("user_properties")->getStringAttribute ("test"), "2");

        answerAlways (200);
        const auto acceptedBefore = acceptedHits().size();
        // A new destination on the same file restores the three events and sends them.
        auto second = makeDestination();
        // The service has the hits before the destination has its answer: stopped in between, the
        // destination would keep the events for yet another run.
        ASSERT_TRUE (zentrova::test::waitUntil ([&] { return second->getNumHandledEvents() == 3; }, longWaitMs));
        second.reset();

        const auto hits = acceptedHits();
        // Exactly three new hits: the restored events were sent once each, and the first
        // destination sent none.
        ASSERT_EQ (hits.size(), acceptedBefore + 3) << failingUrl;
        EXPECT_EQ (hits[acceptedBefore].at ("sc"), "start");
        EXPECT_EQ (hits[acceptedBefore + 1].at ("dp"), "/store");
        EXPECT_EQ (hits[acceptedBefore + 2].at ("el"), "wrong password");
        // The restored error still carries the path of the restored page view before it.
        EXPECT_EQ (hits[acceptedBefore + 2].at ("dp"), "/store");
        // After a successful send the file is deleted.
        EXPECT_FALSE (savedFile.exists());
    }
}

TEST_F (AnalyticsTest, EveryCharacterOfASavedEventReadsBackOrAsTheReplacementCharacter)
{
    // The destination's thread restores the file when it starts and deletes it: once it is gone, the
    // file is the test's.
    savedFile.replaceWithText ("<events/>");
    auto destination = makeDestination();
    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return ! savedFile.exists(); }, longWaitMs));

    // The chunks together cover every character; each chunk goes into every text field of one
    // event.
    const auto chunks = zentrova::test::everyCharacterInChunks();
    std::deque<Event> events;

    for (const auto& chunk : chunks)
    {
        auto event = makeEvent (chunk, GoogleAnalyticsDestination::customEvent, { { "a", chunk }, { "l", chunk } });
        event.userID = chunk;
        event.userProperties.set ("p", chunk);
        events.push_back (event);
    }

    // Saved and restored directly rather than through a send, so nothing reaches the server.
    destination->saveUnloggedEvents (events);
    std::deque<Event> restored;
    destination->restoreUnloggedEvents (restored);

    ASSERT_EQ (restored.size(), events.size());

    for (size_t i = 0; i < events.size(); ++i)
    {
        // What the chunk must read back as: characters XML can carry unchanged, and the rest as
        // the replacement character, as the test name states.
        const auto expected = zentrova::test::asXmlCarriesIt (chunks[i]);
        EXPECT_TRUE (restored[i].name == expected) << "chunk " << i;
        EXPECT_TRUE (restored[i].userID == expected) << "chunk " << i;
        EXPECT_TRUE (restored[i].parameters["a"] == expected) << "chunk " << i;
        EXPECT_TRUE (restored[i].parameters["l"] == expected) << "chunk " << i;
        EXPECT_TRUE (restored[i].userProperties["p"] == expected) << "chunk " << i;
        // Timestamps survive the round trip exactly.
        EXPECT_EQ (restored[i].timestamp, events[i].timestamp);
    }
}

TEST_F (AnalyticsTest, AnUnreadableFileOfSavedEventsIsKeptAsideAndTheLogSaysWhy)
{
    // What the framework wrote for an event with a control character in it.
    const std::string broken = "<events><google_analytics_event name=\"error\" type=\"0\" user_id=\"a&#1;\"/></events>";
    savedFile.replaceWithData (broken.data(), broken.size());
    // The unreadable file must be moved to this sibling name, not deleted.
    const auto aside = savedFile.getSiblingFile ("analytics_events.xml.unreadable");
    zentrova::test::LogCapture log;
    // Refusing every send keeps the event logged below unsent, so shutdown saves it.
    answerAlways (500);

    auto destination = makeDestination();
    // Waiting for the log line shows the file has been tried before the event is logged.
    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return log.text().find ("could not be read") != std::string::npos; }, longWaitMs));
    destination->logEvent (makeEvent ({}, GoogleAnalyticsDestination::startOfUse));
    destination.reset();

    juce::MemoryBlock kept;
    ASSERT_TRUE (aside.loadFileAsData (kept));
    EXPECT_EQ (kept.toString().toStdString(), broken);
    const auto text = log.text();
    // The log names the file, the parser's reason and where the file was moved.
    EXPECT_NE (text.find ((savedFile.getFullPathName() + " could not be read (reference to invalid character number").toStdString()),
               std::string::npos) << text;
    EXPECT_NE (text.find (aside.getFullPathName().toStdString()), std::string::npos) << text;

    // The unsent event of this run went into a new file beside it.
    const auto saved = XmlReader::parseFile (savedFile);
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->getNumChildElements(), 1);
    EXPECT_EQ (saved->getChildElement (0)->getIntAttribute ("type"), (int) GoogleAnalyticsDestination::startOfUse);
}

TEST_F (AnalyticsTest, UnsentEventsThatCannotBeSavedAreLoggedAsLost)
{
    // A folder where the new file is written first: no write reaches the file, as on a full disk.
    savedFile.deleteFile();
    // A directory at the temporary file's path makes the write that comes before replacement fail.
    ASSERT_TRUE (FileReplacement::temporaryFileFor (savedFile).createDirectory());
    zentrova::test::LogCapture log;
    answerAlways (500);

    auto destination = makeDestination();
    destination->logEvent (makeEvent ({}, GoogleAnalyticsDestination::startOfUse));
    destination->logEvent (makeEvent ("error", GoogleAnalyticsDestination::customEvent, { { "a", "sign in" } }));
    destination.reset();

    // No file is left, and the log line counts the two events that were lost.
    EXPECT_FALSE (savedFile.exists());
    const auto text = log.text();
    EXPECT_NE (text.find ("Failed to save 2 unsent analytics events to " + savedFile.getFullPathName().toStdString()),
               std::string::npos) << text;
}

TEST_F (AnalyticsTest, BatchesStayWithinTheProtocolLimitsAndAPartlyRefusedBatchSendsEachEventOnce)
{
    // Forty-five events with 1500-character labels are too many for one request. The first batch
    // is accepted and the second refused, so the refused events must be resent without the
    // accepted ones being sent twice.
    constexpr int eventCount = 45;
    const auto longLabel = juce::String::repeatedString ("x", 1500);
    answerNext ({ 200, 500 });
    auto destination = makeDestination();

    // The 9000-character event must never appear among the accepted hits.
    destination->logEvent (makeEvent ("error", GoogleAnalyticsDestination::customEvent, { { "a", "huge" }, { "l", juce::String::repeatedString ("y", 9000) } }));

    for (int i = 0; i < eventCount; ++i)
        destination->logEvent (makeEvent ("error", GoogleAnalyticsDestination::customEvent, { { "a", juce::String (i) }, { "l", longLabel } }));

    ASSERT_TRUE (waitForHits (eventCount));
    destination.reset();

    std::map<juce::String, int> seen;

    for (const auto& body : acceptedBodies())
    {
        // Each accepted body stays within the request byte limit and the batch size, and each line
        // within the hit limit.
        EXPECT_LE (body.getNumBytesAsUTF8(), (size_t) GoogleAnalyticsDestination::maximumRequestBytes);
        const auto lines = juce::StringArray::fromLines (body);
        EXPECT_LE (lines.size(), GoogleAnalyticsDestination::maximumBatchSize);

        for (const auto& line : lines)
        {
            EXPECT_LE (line.getNumBytesAsUTF8(), (size_t) GoogleAnalyticsDestination::maximumHitBytes);
            ++seen[parseHit (line).at ("ea")];
        }
    }

    EXPECT_EQ (seen.count ("huge"), 0u);
    // All 45 actions are seen, each exactly once across all accepted bodies.
    ASSERT_EQ (seen.size(), (size_t) eventCount);
    for (const auto& [action, count] : seen)
        EXPECT_EQ (count, 1) << action;
}

TEST (AnalyticsPeriod, DoublesAfterEachFailureUpToTheCapAndResetsAfterASuccess)
{
    // nextPeriodMs on its own: a failure doubles the period up to the cap, so 64000 gives 128000,
    // cap / 2 gives cap and cap stays cap; any success gives 1000.
    const auto cap = GoogleAnalyticsDestination::maximumPeriodMs;

    struct Case
    {
        int current;
        bool succeeded;
        int expected;
    };

    const Case cases[] = {
        { 1000, false, 2000 },
        { 64000, false, 128000 },
        { cap / 2, false, cap },
        { cap, false, cap },
        { cap, true, 1000 },
        { 2000, true, 1000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GoogleAnalyticsDestination::nextPeriodMs (c.current, c.succeeded), c.expected) << c.current;
}
}
