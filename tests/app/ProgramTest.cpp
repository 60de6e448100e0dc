/*
 * End-to-end tests that start the built program as its own process and judge it from outside. They
 * look at the requests it sent to one fake server, which plays the store's catalogue, its pages
 * and the analytics endpoint, and at its log, error output, settings and the files left under its
 * home. The fixture keeps each analytics batch body as text under a lock, and counts start and end
 * events whether they were sent or kept on disk for a later run. Each test builds ProgramRun
 * objects on the fixture's temporary home and environment, starts them, and takes the first
 * catalogue request as the sign a run is up. It then ends the run by a signal and checks its exit
 * status. WebViewChildTest also drives the real window through ProgramWindow to click into an
 * asset's page.
 */
#include "app/MainComponent.h"
#include "app/Sidebar.h"
#include "platform/SystemError.h"
#include "platform/WebViewHelper.h"
#include "service/GoogleAnalyticsDestination.h"
#include "service/XmlReader.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/ProgramWindow.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "views/DetailView.h"
#include "views/ImageSlider.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/limits.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::makeTempFolder;
using zentrova::test::ProgramRun;
using zentrova::test::ProgramWindow;
using zentrova::test::RecordedRequest;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

namespace
{
// Requests to this path show that a run got going; every test waits for them, and tests that
// expect nothing to start check that none arrived.
constexpr const char* cataloguePath = "/v4/assets";
constexpr const char* slug = "kaleido-bloom";

// One free effect whose slug equals slug, so a link to it finds an asset; it is served for every
// catalogue request of every run.
const std::string catalogue = R"({"data": [{"id": "101", "name": "Kaleido Bloom", "slug": "kaleido-bloom",
    "type": "plugin_effect", "type_display": "Effect", "price": 0, "description": "Blooms.",
    "videos": ["a1B_-9"], "bundels": []}]})";

/** The store, its pages and the measurement service of one test, all on one fake server; the
    analytics hits it accepted are kept as text. */
class ProgramTest : public ::testing::Test
{
protected:
    // Registers the routes every test needs; tests add their own, such as /v1/user, with further
    // server.on calls before starting a run.
    void SetUp() override
    {
        server.on ("GET", cataloguePath, FakeReply::json (catalogue));
        // Batch bodies are kept as raw text and later searched for substrings such as
        // ea=appStarted; the newline keeps two consecutive bodies from running into one another.
        server.on ("POST", "/batch", [this] (const RecordedRequest& request)
        {
            // The lock is shared with analyticsText, which the test thread calls while hits may
            // still be arriving.
            const std::lock_guard<std::mutex> guard (lock);
            hits += juce::String::fromUTF8 (request.body.data(), (int) request.body.size()) + "\n";
            // The batch gets an answer, unlike the /unanswered path used in
            // TheInstanceLockGoesOnlyAfterEveryFileIsWritten, whose events end up kept in a file.
            return FakeReply::text ("", "image/gif");
        });
    }

    // Points the program's store API, pages and analytics at the fake server; tests copy the map
    // and change entries, such as the analytics URL or DISPLAY.
    std::map<std::string, std::string> environment() const
    {
        return { { "ZENTROVA_API_URL", server.url() },
                 { "ZENTROVA_PAGES_URL", server.url() },
                 { "ZENTROVA_ANALYTICS_URL", server.url() + "/batch" },
                 { "ZENTROVA_CRASH_DSN", "" } };
    }

    juce::String analyticsText()
    {
        // Returns a copy taken under the lock, so callers may search it at leisure.
        const std::lock_guard<std::mutex> guard (lock);
        return hits;
    }

    /** Start or end events sent, and those kept for the next run when the program quit before it
        could send them. A kept event is known by its type: its hit text is made when it is sent. */
    int countUseEvents (const ProgramRun& run, GoogleAnalyticsDestination::EventType type)
    {
        // Any type other than startOfUse is searched as appStopped.
        const juce::String name = type == GoogleAnalyticsDestination::startOfUse ? "appStarted" : "appStopped";
        int kept = 0;

        // Events kept for the next run sit in analytics_events.xml in the run's data folder; a
        // missing or unparsable file adds nothing. For example, one appStopped hit already sent
        // plus one kept entry of type endOfUse gives 2.
        if (const auto root = XmlReader::parseFile (run.getDataFolder().getChildFile ("analytics_events.xml")))
            for (const auto* event : root->getChildIterator())
                kept += event->getIntAttribute ("type", -1) == (int) type ? 1 : 0;

        // A kept event has no hit text yet, so it is matched by its numeric type attribute, while
        // a sent one is matched by ea= and the event's name in the batch text.
        return countOf (analyticsText(), "ea=" + name) + kept;
    }

    // Counts overlapping matches, because each search restarts one character after the last match:
    // "aaa" holds "aa" twice.
    static int countOf (const juce::String& text, const juce::String& word)
    {
        int count = 0;

        for (auto index = text.indexOf (word); index >= 0; index = text.indexOf (index + 1, word))
            ++count;

        return count;
    }

    // Matches the path exactly; the query string is held apart in rawQuery, so every page or
    // parameter variant counts.
    int countRequests (const std::string& path) const
    {
        int count = 0;

        for (const auto& request : server.requests())
            count += request.path == path ? 1 : 0;

        return count;
    }

    // The server's list is copied into recorded so the returned pointer stays valid after the
    // call, until the next findRequest replaces the copy. It points to the first match in the
    // server's order.
    const RecordedRequest* findRequest (const std::string& path) const
    {
        for (const auto& request : (recorded = server.requests()))
            if (request.path == path)
                return &request;

        return nullptr;
    }

    FakeServer server;
    // A fresh temporary folder for each test, given to ProgramRun as the program's home; settings,
    // logs and locks of all runs in one test share it.
    const juce::File home = makeTempFolder ("program-home");
    // mutable so that the const findRequest can refresh the copy its pointers point into.
    mutable std::vector<RecordedRequest> recorded;

private:
    // Guards hits only.
    std::mutex lock;
    juce::String hits;
};

/** A signed-in account as a previous run left it in the settings file (no keyring answers here). */
void writeStoredSignIn (const juce::File& home)
{
    // A failed ASSERT here returns from this helper alone; the calling test goes on.
    ASSERT_TRUE (ProgramRun::writeStoredSignIn (home, "stored-token", "ann@example.com"));
}

// catalogueRequests is called on every poll so the count is fresh; expected counts requests of all
// runs on this server, so the second run of a test waits for 2.
void startAndWaitForCatalogue (ProgramRun& run, const std::function<int()>& catalogueRequests, int expected,
                               const juce::StringArray& arguments = {})
{
    // As in writeStoredSignIn, an ASSERT failing here ends only this helper, not the caller.
    ASSERT_TRUE (run.start (arguments));
    ASSERT_TRUE (waitUntil ([&] { return catalogueRequests() >= expected; }, webWaitMs));
}

/** A HOME whose path has exactly the given length, inside the test's own temporary folders. */
juce::File makeHomeOfLength (int length)
{
    // The parent ends in a slash, and the name fills the rest, so the full path has exactly length
    // characters. For example, a 25-character parent and length 82 give 57 h's. length must exceed
    // the parent's length.
    const auto parent = makeTempFolder ("long-home").getFullPathName() + "/";
    const juce::File home (parent + juce::String::repeatedString ("h", length - parent.length()));
    home.createDirectory();
    return home;
}

/** Every file in the folder and below, by its path inside it, with its content. */
std::map<juce::String, juce::String> readFilesIn (const juce::File& folder)
{
    // Only files are listed, recursively, keyed by their path relative to folder; empty folders
    // leave no entry, so an empty map means nothing was written.
    std::map<juce::String, juce::String> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (folder)] = entry.getFile().loadFileAsString();

    return files;
}
}

TEST_F (ProgramTest, StartsSignedOutCountsItsLaunchesAndQuitsCleanlyOnTerm)
{
    // Both launches share home, so counts over the server and the files grow by one per launch:
    // request, start event, end event, paint line and launch_count.
    for (int launch = 1; launch <= 2; ++launch)
    {
        ProgramRun run (home, environment());
        // The server keeps the first launch's request, so the second launch waits for a total of
        // 2.
        startAndWaitForCatalogue (run, [&] { return countRequests (cataloguePath); }, launch);

        EXPECT_TRUE (waitUntil ([&] { return run.readLog().contains ("Initialize, command="); }, webWaitMs));
        // Both launches are signed out, so whichever catalogue request is found first must lack an
        // authorization header.
        const auto* request = findRequest (cataloguePath);
        ASSERT_NE (request, nullptr);
        EXPECT_FALSE (request->hasHeader ("authorization")) << "signed out";
        EXPECT_EQ (request->rawQuery, "include=tags,bundles,bundles.scopes,author&page[number]=1&page[size]=2000");

        // A start event counts whether it was sent or kept in the events file, so exactly launch
        // start events are expected after launch runs.
        ASSERT_TRUE (waitUntil ([&] { return countUseEvents (run, GoogleAnalyticsDestination::startOfUse) == launch; }, webWaitMs));
        // Waiting for the paint before the signal makes the quit come from a fully shown window;
        // the log line must also appear once per run.
        ASSERT_TRUE (waitUntil ([&] { return countOf (run.readLog(), "Main window painted") == launch; }, webWaitMs));
        // A terminating signal must still lead to an orderly exit with status 0.
        run.signal (SIGTERM);
        EXPECT_EQ (run.waitForExit (webWaitMs), 0);
        // launch_count is stored in the settings under home and read back after exit, so it equals
        // the launch number.
        EXPECT_EQ (run.readSetting ("launch_count"), juce::String (launch));
        // One end event per run in total, counting sent and kept ones together.
        EXPECT_EQ (countUseEvents (run, GoogleAnalyticsDestination::endOfUse), launch) << "once per run";
        EXPECT_EQ (countOf (run.readLog(), "Main window painted"), launch) << "said once per run";
        // A debug build of the framework reports there, up to the process's very end.
        EXPECT_FALSE (run.readErrorOutput().contains ("JUCE Assertion failure")) << run.readErrorOutput();
    }
}

TEST_F (ProgramTest, AStoredSignInIsRestoredAndTheCatalogueCarriesTheToken)
{
    // The sign-in is written before the run starts, so the first requests already have a token to
    // send.
    writeStoredSignIn (home);
    // Registered before the start, so the first profile request finds an answer.
    server.on ("GET", "/v1/user", FakeReply::json (R"({"data": {"first_name": "Ann", "email": "ann@example.com"}})"));

    ProgramRun run (home, environment());
    startAndWaitForCatalogue (run, [&] { return countRequests (cataloguePath); }, 1);
    ASSERT_TRUE (waitUntil ([&] { return countRequests ("/v1/user") >= 1; }, webWaitMs));

    // Each pointer is used before the next findRequest call replaces the copy it points into.
    EXPECT_EQ (findRequest (cataloguePath)->header ("authorization"), "Bearer stored-token");
    EXPECT_EQ (findRequest ("/v1/user")->header ("authorization"), "Bearer stored-token");

    // SIGINT is expected to end the run with status 0, just as SIGTERM does.
    run.signal (SIGINT);
    EXPECT_EQ (run.waitForExit (webWaitMs), 0);
}

TEST_F (ProgramTest, AProfileWithControlCharactersKeepsTheSignInAndEverySettingAcrossARestart)
{
    writeStoredSignIn (home);
    ProgramRun first (home, environment());
    // The settings file is named Zentrova in the data folder; writeStoredSignIn has created it, so
    // it parses.
    const auto settingsFile = first.getDataFolder().getChildFile ("Zentrova");
    const auto stored = juce::parseXML (settingsFile);
    ASSERT_NE (stored, nullptr);

    // Two more entries in the settings file's own shape, VALUE elements with name and val
    // attributes, which the restart must keep beside the sign-in.
    for (const auto& [key, value] : { std::pair<const char*, const char*> { "footage_path", "/footage/here" },
                                      { "active_application", "arena" } })
    {
        auto* entry = stored->createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);
        entry->setAttribute ("val", value);
    }

    ASSERT_TRUE (stored->writeTo (settingsFile));
    // The names and e-mail carry JSON-escaped control characters U+0001, U+001F and U+0002 that
    // get saved into the XML settings file.
    server.on ("GET", "/v1/user", FakeReply::json (R"({"first_name": "A\u0001", "last_name": "B\u001f", "email": "ann\u0002@example.com"})"));

    // The first run writes the profile with the control characters; the second run must read that
    // file back.
    startAndWaitForCatalogue (first, [&] { return countRequests (cataloguePath); }, 1);
    // The profile reaches the file some time after its request reached the server: a quit before
    // the answer was handled has no profile to save.
    ASSERT_TRUE (waitUntil ([&] { return first.readSetting ("first_name").startsWith ("A"); }, webWaitMs))
        << "the profile was saved";
    first.signal (SIGTERM);
    ASSERT_EQ (first.waitForExit (webWaitMs), 0);
    // Read after the exit, this shows the quit did not lose the saved profile.
    ASSERT_TRUE (first.readSetting ("first_name").startsWith ("A")) << "the quit kept the profile";

    ProgramRun second (home, environment());
    startAndWaitForCatalogue (second, [&] { return countRequests (cataloguePath); }, 2);
    // The second run asks for the profile again only if it still counts as signed in.
    EXPECT_TRUE (waitUntil ([&] { return countRequests ("/v1/user") >= 2; }, webWaitMs)) << "signed in, the profile is asked for";
    second.signal (SIGTERM);
    EXPECT_EQ (second.waitForExit (webWaitMs), 0);

    // Authorization headers of the catalogue requests of both runs, in the server's order.
    std::vector<std::string> authorisations;
    for (const auto& request : server.requests())
        if (request.path == cataloguePath)
            authorisations.push_back (request.header ("authorization"));

    EXPECT_EQ (authorisations, std::vector<std::string> (2, "Bearer stored-token")) << "still signed in after the restart";
    // No Zentrova.unreadable file and no "could not be read" log line: the second run read the
    // settings file as it was written.
    EXPECT_FALSE (settingsFile.getSiblingFile ("Zentrova.unreadable").exists());
    EXPECT_FALSE (second.readLog().contains ("could not be read")) << second.readLog();
    EXPECT_EQ (second.readSetting ("launch_count"), "2");
    EXPECT_EQ (second.readSetting ("footage_path"), "/footage/here");
    EXPECT_EQ (second.readSetting ("active_application"), "arena");
    // U+FFFD, so each control character is expected to come back as one replacement character
    // rather than vanish.
    const juce::String replaced = juce::String::charToString (0xfffd);
    EXPECT_TRUE (second.readSetting ("first_name") == "A" + replaced);
    EXPECT_TRUE (second.readSetting ("last_name") == "B" + replaced);
    EXPECT_TRUE (second.readSetting ("email") == "ann" + replaced + "@example.com");
}

TEST_F (ProgramTest, ASecondStartHandsItsLinkToTheRunningProgramAndEnds)
{
    // Signed in, so no sign-in wizard stands in front of the asset's page.
    writeStoredSignIn (home);
    // Signed in beforehand (see above), so the link can open the asset's page.
    ProgramRun first (home, environment());
    startAndWaitForCatalogue (first, [&] { return countRequests (cataloguePath); }, 1);

    ProgramRun second (home, environment());
    // The second start carries a link for the running program.
    ASSERT_TRUE (second.start ({ juce::String ("zentrova://assets/") + slug }));
    // The second start is expected to end with status 0 instead of staying up.
    EXPECT_EQ (second.waitForExit (webWaitMs), 0);

    // The first run's log names the handed-over command.
    ASSERT_TRUE (waitUntil ([&] { return first.readLog().contains (juce::String ("Anoher instance started, command=zentrova://assets/") + slug); }, webWaitMs));
    // The hit with the asset's encoded path shows the running program acted on the link.
    ASSERT_TRUE (waitUntil ([&] { return analyticsText().contains ("%2Fassets%2Fkaleido-bloom"); }, webWaitMs))
        << "the running program opened the asset's page";
    // A single Initialize line shows only one instance ever started the application.
    EXPECT_EQ (countOf (first.readLog(), "Initialize, command="), 1) << "the second start never initialised";

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit (webWaitMs), 0);
}

TEST_F (ProgramTest, ASecondStartReachesTheRunningProgramWhateverTheLengthOfHome)
{
    // The socket's path in the data folder is longer than the 107 bytes a socket address holds.
    const auto longHome = makeHomeOfLength (82);
    // Checks the helper made exactly 82 characters, so the sum above holds.
    ASSERT_EQ (longHome.getFullPathName().length(), 82);
    ProgramRun first (longHome, environment());
    startAndWaitForCatalogue (first, [&] { return countRequests (cataloguePath); }, 1);

    ProgramRun second (longHome, environment());
    ASSERT_TRUE (second.start ({ juce::String ("zentrova://assets/") + slug }));
    EXPECT_EQ (second.waitForExit (webWaitMs), 0);

    ASSERT_TRUE (waitUntil ([&] { return first.readLog().contains (juce::String ("Anoher instance started, command=zentrova://assets/") + slug); }, webWaitMs));
    EXPECT_EQ (countOf (first.readLog(), "Initialize, command="), 1) << "the second start never initialised";

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit (webWaitMs), 0);
}

TEST_F (ProgramTest, AStartThatCannotReachTheRunningProgramEndsWithAnErrorInsteadOfRunningBesideIt)
{
    // A folder where the socket should be: the running program cannot listen for later starts.
    ProgramRun first (home, environment());
    // The folder is made before the start, in the data folder both runs use, so the first run
    // finds instance.sock taken by a directory.
    ASSERT_TRUE (first.getDataFolder().getChildFile ("instance.sock").createDirectory());
    startAndWaitForCatalogue (first, [&] { return countRequests (cataloguePath); }, 1);

    ProgramRun second (home, environment());
    ASSERT_TRUE (second.start ({ juce::String ("zentrova://assets/") + slug }));
    // The second start is expected to fail with status 1 and the message below rather than start
    // up on its own.
    EXPECT_EQ (second.waitForExit (webWaitMs), 1);
    EXPECT_TRUE (second.readErrorOutput().contains ("Zentrova is already running, but it did not answer this start."))
        << second.readErrorOutput();

    // The failed handover must leave the first run up.
    EXPECT_TRUE (first.isRunning());
    // Said after the catalogue was asked for, and the log reaches its file only every few seconds.
    EXPECT_TRUE (waitUntil ([&] { return first.readLog().contains ("Not listening for later starts: "); }, webWaitMs))
        << "the running program says why";
    // Only the first run ever initialised.
    EXPECT_EQ (countOf (first.readLog(), "Initialize, command="), 1) << "never two instances on one data folder";

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit (webWaitMs), 0);
}

TEST_F (ProgramTest, AStartThatCanNeitherMakeNorTakeTheInstanceLockEndsBeforeWritingAnything)
{
    // Each case gives a name for the trace, a function that makes the home, and the errno whose
    // text the message must contain.
    const std::tuple<const char*, std::function<juce::File()>, int> cases[] = {
        { "a folder where the lock should be",
          [this] {
              // A directory at the lock's path, so opening the lock there fails with EISDIR.
              home.getChildFile (".config/Zentrova/instance.lock").createDirectory();
              return home;
          },
          EISDIR },
        // Nothing can make a folder by that path, so it does not exist.
        { "a data folder whose path passes PATH_MAX",
          [] {
              // Adds a 256-character step, a slash and NAME_MAX h's, until the length passes
              // PATH_MAX. For example, with PATH_MAX 4096 a 30-character start needs 16 steps:
              // 3870 after 15, 4126 after 16.
              auto path = makeTempFolder ("beyond-home").getFullPathName();

              while (path.length() <= PATH_MAX)
                  path += "/" + juce::String::repeatedString ("h", NAME_MAX);

              // Only the path is built; no folder of that name is created.
              return juce::File (path);
          },
          ENAMETOOLONG },
    };

    for (const auto& [name, makeHome, error] : cases)
    {
        SCOPED_TRACE (name);
        const auto caseHome = makeHome();
        // The message of each failing start must name this path.
        const auto lockPath = caseHome.getChildFile (".config/Zentrova/instance.lock").getFullPathName();

        // Two starts at once: neither runs, so never two instances on one data folder.
        ProgramRun first (caseHome, environment());
        ProgramRun second (caseHome, environment());
        ASSERT_TRUE (first.start ({ juce::String ("zentrova://assets/") + slug }));
        // One start with a link and one without must end the same way.
        ASSERT_TRUE (second.start());

        for (auto* run : { &first, &second })
        {
            // Each start exits with status 1, and its message begins with the fixed prefix, then
            // gives the error text and the lock path.
            EXPECT_EQ (run->waitForExit (webWaitMs), 1);
            const auto message = run->readErrorOutput();
            EXPECT_TRUE (message.startsWith ("Zentrova cannot start: the instance lock cannot be made: ")) << message;
            EXPECT_TRUE (message.contains (getErrorText (error).trim())) << message;
            EXPECT_TRUE (message.contains (lockPath)) << message;
        }

        // No file anywhere under the case's home: a start that could not lock wrote nothing.
        EXPECT_TRUE (readFilesIn (caseHome).empty()) << "a start without the lock wrote into its profile";
        EXPECT_EQ (countRequests (cataloguePath), 0) << "a start without the lock ran";
    }
}

TEST_F (ProgramTest, TheInstanceLockGoesOnlyAfterEveryFileIsWritten)
{
    // Analytics that never answer: the events are kept in a file that is written as the program ends.
    auto unanswered = environment();
    // This path has no route on the server, so analytics batches get no answer.
    unanswered["ZENTROVA_ANALYTICS_URL"] = server.url() + "/unanswered";
    ProgramRun run (home, unanswered);
    startAndWaitForCatalogue (run, [&] { return countRequests (cataloguePath); }, 1);
    // The paint shows the program is fully up before the lock is probed.
    ASSERT_TRUE (waitUntil ([&] { return run.readLog().contains ("Main window painted"); }, webWaitMs));

    // Taken the moment the program lets it go, as a new start would take it.
    const auto folder = run.getDataFolder();
    // Opens the lock file the running program holds; O_CLOEXEC keeps the descriptor out of any
    // child the test starts.
    const int lockFd = ::open (folder.getChildFile ("instance.lock").getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (lockFd, 0);
    // A non-blocking exclusive lock must fail while the program holds its own.
    ASSERT_NE (::flock (lockFd, LOCK_EX | LOCK_NB), 0) << "the running program holds the lock";
    std::atomic<bool> waiting { false };
    // On its own thread, flock blocks until the program lets the lock go, and the files are read
    // at that moment, as a new start would see them.
    auto atRelease = std::async (std::launch::async, [&]
    {
        waiting = true;
        ::flock (lockFd, LOCK_EX);
        return readFilesIn (folder);
    });
    // The signal is sent only after the thread is about to block, so the release is not missed.
    ASSERT_TRUE (waitUntil ([&] { return waiting.load(); }));

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (webWaitMs), 0);
    // Waits for the listing taken at release; the descriptor is closed only after it.
    const auto filesAtRelease = atRelease.get();
    ::close (lockFd);

    const auto filesAtExit = readFilesIn (folder);
    // With analytics unanswered, the end event can only be counted from the kept file.
    EXPECT_EQ (countUseEvents (run, GoogleAnalyticsDestination::endOfUse), 1) << "the end event was kept in a file";

    // Every file present at exit must already have been there with the same content at release.
    // Files removed after the release are not checked.
    for (const auto& [name, content] : filesAtExit)
    {
        const auto found = filesAtRelease.find (name);
        EXPECT_TRUE (found != filesAtRelease.end() && found->second == content) << name << " was written after the lock was released";
    }
}

namespace
{
/** A display that no X server here serves: neither its socket nor its lock file exists. */
juce::String findUnservedDisplay()
{
    // Display numbers 4000 to 4999 are tried in order; the first with neither an X socket nor a
    // lock file is returned.
    constexpr int firstNumber = 4000, lastNumber = 5000;

    for (int number = firstNumber; number < lastNumber; ++number)
        if (! juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists()
            && ! juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            return ":" + juce::String (number);

    // Empty when every number in the range is taken; the test then stops at its assertion.
    return {};
}
}

TEST_F (ProgramTest, AStartWithoutADisplayEndsWithAMessageAndWritesNothingButItsLog)
{
    const auto unserved = findUnservedDisplay();
    ASSERT_TRUE (unserved.isNotEmpty());

    struct Case
    {
        const char* what;
        juce::String display;
        juce::String message;
    };

    // One case with DISPLAY removed and one with DISPLAY set to a number no server answers; each
    // gives its own message.
    const Case cases[] = {
        { "unset", {}, "Zentrova needs a graphical display: DISPLAY is not set" },
        { "no server", unserved, "Zentrova needs a graphical display: cannot open display \"" + unserved + "\"" },
    };

    for (const auto& c : cases)
    {
        // A fresh home per case, so each case's written files are judged alone.
        const auto caseHome = makeTempFolder ("no-display-home");
        auto variables = environment();

        // Only the no-server case sets DISPLAY; the unset case removes it from the run below.
        if (c.display.isNotEmpty())
            variables["DISPLAY"] = c.display.toStdString();

        ProgramRun run (caseHome, variables);

        if (c.display.isEmpty())
            run.unsetVariable ("DISPLAY");

        ASSERT_TRUE (run.start());
        // Status 1 means the program ended on its own after reporting, not by a signal.
        EXPECT_EQ (run.waitForExit (webWaitMs), 1) << c.what << ": it ends by itself, not by a signal";
        // The message ends a line of error output and is also written to the log.
        EXPECT_TRUE (run.readErrorOutput().contains (c.message + "\n")) << c.what << ": " << run.readErrorOutput();
        EXPECT_TRUE (run.readLog().contains (c.message)) << c.what;

        std::vector<juce::String> written;
        for (const auto& [name, content] : readFilesIn (caseHome))
            written.push_back (name);

        // The log file is the only file expected under the home.
        EXPECT_EQ (written, std::vector<juce::String> { ".config/Zentrova/logs/Zentrova.log" }) << c.what;
    }

    // Counted over both cases: neither one reached the catalogue.
    EXPECT_EQ (countRequests (cataloguePath), 0) << "no start went on";
}

TEST_F (ProgramTest, HelpPrintsTheUsageWithoutADisplay)
{
    ProgramRun run (home, environment());
    // Without a display the usage must still print, so --help is handled before any display is
    // needed.
    run.unsetVariable ("DISPLAY");

    ASSERT_TRUE (run.start ({ "--help" }));
    EXPECT_EQ (run.waitForExit (webWaitMs), 0);
    // Usage goes to standard output and error output stays empty; with nothing written, not even
    // the log file exists.
    EXPECT_TRUE (run.readOutput().startsWith ("Usage: Zentrova [zentrova://assets/SLUG]\n")) << run.readOutput();
    EXPECT_EQ (run.readErrorOutput(), "");
    EXPECT_TRUE (readFilesIn (home).empty()) << "nothing started, nothing written";
}

/** Runs only with the tests that drive a real WebKit view (CTest label "webkit"). */
class WebViewChildTest : public ProgramTest
{
protected:
    /** On the ring of the play symbol of the video slide, the second thumbnail under the picture of
        an asset's page: left of the symbol's dark triangle, which the ring's light colour surrounds. */
    static juce::Point<int> videoSlidePlaySymbol (int windowWidth)
    {
        // Pixels left of the thumbnail's centre, where the symbol's ring lies.
        constexpr int ringLeftOfCentre = 16;
        // Slider bounds are computed for the content width, the window less the sidebar.
        const auto slider = DetailView::getSliderBounds (windowWidth - Sidebar::width);
        // x moves one thumbnail pitch to the second thumbnail, then to its centre less 16; y is
        // the middle of the thumbnail row, measured up from the slider's bottom. Sidebar, side
        // margin and top bar offsets turn page coordinates into window coordinates.
        return { Sidebar::width + DetailView::sideMargin + slider.getX() + ImageSlider::thumbnailPitch
                     + ImageSlider::thumbnailWidth / 2 - ringLeftOfCentre,
                 MainComponent::topBarHeight + slider.getBottom() - ImageSlider::thumbnailHeight / 2 };
    }

    /** Waits until the video slide is painted where a click on it lands: the asset's page is shown
        and its slider laid out. The point to click, or nothing when it never showed. */
    static std::optional<juce::Point<int>> waitForVideoSlide (const ProgramWindow& window)
    {
        // The ring of the dimmed slide shows at about 0.45, the page's dark surfaces below 0.1.
        constexpr float ringBrightness = 0.3f;
        juce::Point<int> playSymbol;

        // The point is recomputed on each poll, since the window's width can change while the
        // program lays out.
        if (! waitUntil ([&]
                         {
                             playSymbol = videoSlidePlaySymbol (window.getBounds().getWidth());
                             // Brightness above 0.3 is taken as the ring, clear of the page's dark
                             // surfaces below 0.1.
                             return window.getPixel (playSymbol).getBrightness() > ringBrightness;
                         }, webWaitMs))
            return std::nullopt;

        return playSymbol;
    }

    static std::optional<ProgramRun::Child> findWebViewChild (const ProgramRun& run)
    {
        // A helper is the child whose second argument equals WebViewHelper::argument; the first
        // such child is returned.
        for (const auto& child : run.findChildren())
            if (child.arguments[1] == WebViewHelper::argument)
                return child;

        return std::nullopt;
    }
};

TEST_F (WebViewChildTest, TheWebViewsHelperIsTheProgramAgainAndTouchesNothingOfTheRunningOne)
{
    writeStoredSignIn (home);
    ProgramRun run (home, environment());
    // The link is given at the first start, so the run opens the asset's page itself.
    startAndWaitForCatalogue (run, [&] { return countRequests (cataloguePath); }, 1,
                              { juce::String ("zentrova://assets/") + slug });
    // The encoded asset path in analytics shows the page opened before the window is probed.
    ASSERT_TRUE (waitUntil ([&] { return analyticsText().contains ("%2Fassets%2Fkaleido-bloom"); }, webWaitMs));

    ProgramWindow window;
    ASSERT_TRUE (window.waitForWindow (run.getProcessId(), webWaitMs));
    const auto videoSlide = waitForVideoSlide (window);
    ASSERT_TRUE (videoSlide.has_value()) << "the asset's page never showed its video slide";
    // Clicking the video slide is what starts the web view's helper process.
    window.click (*videoSlide);

    std::optional<ProgramRun::Child> helper;
    ASSERT_TRUE (waitUntil ([&] { return (helper = findWebViewChild (run)).has_value(); }, webWaitMs))
        << "the video slide opened no web view";
    // The helper is the program's own executable, started with the helper argument.
    EXPECT_EQ (helper->arguments[0], ProgramRun::getProgram().getFullPathName());
    // WebKit's own processes under the helper: it went past the program's entry into the web view.
    ASSERT_TRUE (waitUntil ([&] { return ! ProgramRun::findChildrenOf (helper->pid).empty(); }, webWaitMs));

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (webWaitMs), 0);
    // After the program's exit the helper must end too.
    EXPECT_TRUE (waitUntil ([&] { return ! ProgramRun::isProcessRunning (helper->pid); }, webWaitMs))
        << "the helper outlived the program";

    const auto log = run.readLog();
    // One Initialize line, no handover line, and launch_count 1 show the helper ran none of the
    // application's start-up.
    EXPECT_EQ (countOf (log, "Initialize, command="), 1) << "the helper never started the application";
    EXPECT_FALSE (log.contains ("Anoher instance started")) << "the helper handed nothing over";
    EXPECT_EQ (run.readSetting ("launch_count"), "1") << "the helper left the settings alone";
}
