/*
 * Exercises UpdateManager end to end against a local test server: the feed check, the installer
 * download, signature and size checks, and the hand-off to a helper tool. Setup points the service
 * config at the server, empties the downloads folder and serves installer bytes signed with a test
 * key pair. The manager's hooks only count quit calls and record error boxes and analytics, so
 * nothing really quits or shows a dialog. A recording listener logs every state change, so tests
 * can compare the exact path a download takes. FakeHelper stands in for the helper tool and
 * reports the arguments it was started with.
 */
#include "service/AppDataFolder.h"
#include "service/Endpoints.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"
#include "supdate/VersionText.h"
#include "tests/supdate/SigningSupport.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using zentrova::test::CapturedLog;
using zentrova::test::FakeHelper;
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

// This must be the path that createUpdateFeedUrl with "v2" produces against the server, or the
// manager's feed request would miss the route.
const std::string feedPath = "/v2/bundles/win64/1.0.103/cast";
// The file name here differs from the name the manager saves the installer under, so the tests can
// tell the two apart.
const std::string installerPath = "/files/Zentrova-Setup-1.0.104.exe";

std::string makeInstallerBytes()
{
    // 64 * 1024 + 17 gives 65553 bytes, each set to (i * 31) % 253; for example byte 9 is 279 %
    // 253 = 26. Any cut or change alters the size or the content.
    std::string bytes (64 * 1024 + 17, '\0');

    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) ((i * 31) % 253);

    return bytes;
}

/** One appcast item with the attributes given. */
struct FeedItem
{
    std::string version;
    std::string url;
    std::string os = "windows-x64";
    std::string length;
    std::string edSignature;
    std::string dsaSignature;
};

// Items are written in the given order, which matters because only the first Windows item counts.
// An empty signature leaves its attribute out instead of writing an empty one.
std::string makeFeed (const std::vector<FeedItem>& items)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
                      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><title>Zentrova</title>";

    for (const auto& item : items)
    {
        xml += "<item><title>Zentrova " + item.version + "</title><enclosure url=\"" + item.url + "\" sparkle:version=\""
             + item.version + "\" sparkle:os=\"" + item.os + "\" length=\"" + item.length + "\"";

        if (! item.edSignature.empty())
            xml += " sparkle:edSignature=\"" + item.edSignature + "\"";
        if (! item.dsaSignature.empty())
            xml += " sparkle:dsaSignature=\"" + item.dsaSignature + "\"";

        xml += " type=\"application/octet-stream\"/></item>";
    }

    return xml + "</channel></rss>";
}

/** What the manager told its listeners, in order. */
class RecordingManagerListener : public UpdateManager::Listener
{
public:
    void updateAvailable (const supdate::UpdateItem& item) override
    {
        events.push_back ("available " + supdate::versionToString (item.version).toStdString());
    }

    void stateChanged (int newState) override { events.push_back ("changed " + std::to_string (newState)); }

    // regular is false when the change was caused by an error, and the log marks that with a
    // suffix.
    void stateWillChange (int previousState, bool regular) override
    {
        events.push_back ("leaving " + std::to_string (previousState) + (regular ? "" : " after an error"));
    }

    std::vector<std::string> events;
};

class UpdateManagerTest : public ::testing::Test
{
protected:
    using Pair = std::pair<std::string, std::string>;

    void SetUp() override
    {
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        // Files left from an earlier test would break the checks that expect the downloads folder
        // to be empty or to hold a given file.
        UpdateManager::getDownloadsFolder().deleteRecursively();
        server.on ("GET", installerPath, FakeReply::text (installer, "application/octet-stream"));
    }

    void TearDown() override { manager.reset(); }

    FeedItem signedItem (const std::string& version = "1.0.104") const
    {
        // A valid Windows item: the URL is on the test server, the length is the exact byte count
        // and the Ed signature is made with the test keys over those bytes. It has no DSA
        // signature.
        return { version, server.url() + installerPath, "windows-x64", std::to_string (installer.size()),
                 keys.sign (installer).toStdString(), {} };
    }

    void serveFeed (const std::vector<FeedItem>& items)
    {
        server.on ("GET", feedPath, FakeReply::text (makeFeed (items), "application/rss+xml"));
    }

    void makeManager()
    {
        UpdateManager::Hooks hooks;
        // The hooks only record what happens, so a test can check that the program would quit or
        // show an error without that happening.
        hooks.quit = [this] { ++quitCalls; };
        hooks.showErrorBox = [this] (const juce::String& title, const juce::String& text)
        { boxes.push_back ({ title.toStdString(), text.toStdString() }); };
        hooks.logError = [this] (const juce::String& action, const juce::String& label)
        { analytics.push_back ({ action.toStdString(), label.toStdString() }); };

        // managerKey is read here, so a test that swaps the key must do it before calling
        // makeManager.
        manager = std::make_unique<UpdateManager> (endpoints::createUpdateFeedUrl ("v2"), hooks, managerKey);
        manager->addListener (&listener);
        manager->addListener (&listener); // a second registration must not double the notifications
    }

    /** Reads the feed and waits until an update is known. */
    void findUpdate()
    {
        makeManager();
        manager->checkForUpdates();
        ASSERT_TRUE (waitUntil ([this] { return manager->getState() == UpdateManager::updateAvailable; }));
        // Clearing the events means later checks see only what happens from the download on.
        listener.events.clear();
    }

    /** Starts the download and waits until it ended in a quit or an error box. */
    void download()
    {
        manager->startDownload();
        // Waits for either ending of the download; pumpMessages then lets pending notifications
        // reach the listener before any assertion.
        ASSERT_TRUE (waitUntil ([this] { return quitCalls > 0 || ! boxes.empty(); }));
        zentrova::test::pumpMessages();
    }

    size_t requestsTo (const std::string& path) const
    {
        size_t count = 0;

        for (const auto& request : server.requests())
            count += request.path == path ? 1 : 0;

        return count;
    }

    // Declaration order matters here: installer and keys must exist before managerKey is read from
    // keys, and signedItem uses installer, keys and server.
    const std::string installer = makeInstallerBytes();
    const zentrova::test::TestKeyPair keys;
    juce::String managerKey = keys.getPublicKey();
    FakeServer server;
    RecordingManagerListener listener;
    std::unique_ptr<UpdateManager> manager;
    int quitCalls = 0;
    std::vector<Pair> boxes;
    std::vector<Pair> analytics;
};

TEST_F (UpdateManagerTest, ANewerSignedInstallerIsHandedToTheHelperAndTheProgramWouldQuit)
{
    FakeHelper helper;
    // A lower-versioned macOS item comes first with placeholder values; it must be skipped by its
    // os attribute for the Windows item to be found.
    serveFeed ({ { "1.0.102", "https://example.com/mac.dmg", "macos", "1", "", "" }, signedItem() });
    const auto leftOver = UpdateManager::getDownloadsFolder().getChildFile ("old/Zentrova-Installer.exe");
    leftOver.create();

    makeManager();
    manager->checkForUpdates();
    // The leftover file is already gone right after the call returns, so the folder is emptied
    // before the feed reply arrives.
    EXPECT_FALSE (leftOver.exists());
    ASSERT_TRUE (waitUntil ([this] { return manager->isUpdateAvailable(); }));

    EXPECT_EQ ((std::vector<std::string> { "leaving 0", "changed 1", "available 1.0.104" }), listener.events);
    EXPECT_EQ (server.url() + installerPath, manager->getLatestUpdate().url.toString (true).toStdString());
    EXPECT_EQ (1u, requestsTo (feedPath));

    // A helper copy from an earlier attempt is replaced.
    const auto helperCopy = UpdateManager::getDownloadsFolder().getChildFile ("ZentrovaHelper.exe");
    // A stale copy is written first; the checks at the end show that the helper script replaced it
    // and is executable.
    ASSERT_TRUE (helperCopy.getParentDirectory().createDirectory());
    ASSERT_TRUE (helperCopy.replaceWithText ("stale"));
    listener.events.clear();
    download();

    EXPECT_EQ (1, quitCalls);
    EXPECT_TRUE (boxes.empty());
    EXPECT_TRUE (analytics.empty());
    EXPECT_EQ (UpdateManager::installing, manager->getState());
    EXPECT_EQ ((std::vector<std::string> { "leaving 1", "changed 2", "leaving 2", "changed 3" }), listener.events);

    const auto arguments = helper.waitForArguments();
    ASSERT_EQ (4, arguments.size()) << arguments.joinIntoString ("\n");
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // Expected arguments: the program path twice, then a new folder under the downloads folder
    // named by 32 lowercase hex characters, then the installer saved there under a fixed name
    // instead of the URL's file name.
    EXPECT_EQ (program, arguments[0]);
    EXPECT_EQ (program, arguments[1]);

    const juce::File folder (arguments[2]);
    EXPECT_EQ (UpdateManager::getDownloadsFolder(), folder.getParentDirectory());
    EXPECT_EQ (32, folder.getFileName().length());
    EXPECT_TRUE (folder.getFileName().containsOnly ("0123456789abcdef"));
    EXPECT_EQ (folder.getChildFile ("Zentrova-Installer.exe").getFullPathName(), arguments[3]);
    EXPECT_FALSE (folder.getChildFile ("Zentrova-Setup-1.0.104.exe").exists());

    juce::MemoryBlock handedOver;
    ASSERT_TRUE (juce::File (arguments[3]).loadFileAsData (handedOver));
    // The handed-over file must equal the served bytes exactly.
    EXPECT_EQ (installer, std::string (static_cast<const char*> (handedOver.getData()), handedOver.getSize()));
    EXPECT_EQ (helper.getScriptText(), helperCopy.loadFileAsString());
    EXPECT_EQ (0, access (helperCopy.getFullPathName().toRawUTF8(), X_OK));
}

struct RefusalCase
{
    const char* name;
    // Each change takes a valid item and breaks one thing. The server is passed in so a case can
    // add its own route.
    std::function<FeedItem (FeedItem, FakeServer&)> change;
};

const std::vector<RefusalCase> refusalCases = {
    { "a bad signature",
      [] (FeedItem item, FakeServer&) { item.edSignature = zentrova::test::TestKeyPair().sign (makeInstallerBytes()).toStdString(); return item; } },
    { "a missing signature", [] (FeedItem item, FakeServer&) { item.edSignature.clear(); return item; } },
    { "a DSA signature only",
      [] (FeedItem item, FakeServer&) { item.dsaSignature = item.edSignature; item.edSignature.clear(); return item; } },
    { "a size that differs",
      [] (FeedItem item, FakeServer&) { item.length = std::to_string (std::stoll (item.length) - 1); return item; } },
    { "a 404 with an HTML page",
      [] (FeedItem item, FakeServer& server)
      {
          server.on ("GET", "/files/gone.exe", FakeReply::text ("<html><body>Not Found</body></html>", "text/html", 404));
          item.url = server.url() + "/files/gone.exe";
          return item;
      } },
    { "an http URL to another host",
      [] (FeedItem item, FakeServer& server)
      {
          // An http URL that points at the same port and installer path, so the bytes are
          // reachable and only the URL form differs.
          item.url = "http://localhost:" + std::to_string (server.port()) + installerPath;
          return item;
      } },
};

TEST_F (UpdateManagerTest, InstallersThatAreNotProvenGenuineAreRefusedWithAnErrorAndNoHelper)
{
    FakeHelper helper;

    for (const auto& refusal : refusalCases)
    {
        SCOPED_TRACE (refusal.name);
        boxes.clear();
        analytics.clear();
        // Each case serves a new feed and builds a new manager; the reset at the end of the loop
        // ensures findUpdate starts from a fresh one.
        serveFeed ({ refusal.change (signedItem(), server) });
        findUpdate();

        download();

        EXPECT_EQ ((std::vector<Pair> { { "Failed to download update.", "Downloading update failed. Try again." } }), boxes);
        EXPECT_EQ ((std::vector<Pair> { { "update", "Failed to download update. Downloading update failed. " } }), analytics);
        EXPECT_EQ (0, quitCalls);
        EXPECT_EQ (UpdateManager::updateAvailable, manager->getState());
        // After the error the state goes back through an irregular change to update-available, so
        // the user can try again.
        EXPECT_EQ ((std::vector<std::string> { "leaving 1", "changed 2", "leaving 2 after an error", "changed 1" }),
                   listener.events);
        EXPECT_FALSE (helper.wasStarted());
        EXPECT_FALSE (UpdateManager::getDownloadsFolder().getChildFile ("ZentrovaHelper.exe").exists());
        // A refused download leaves no file anywhere under the downloads folder, not even in its
        // subfolders.
        EXPECT_TRUE (UpdateManager::getDownloadsFolder().findChildFiles (juce::File::findFiles, true).isEmpty());
        manager.reset();
    }
}

TEST_F (UpdateManagerTest, TheBuiltInKeyCannotBeReplacedThroughTheSettingsFile)
{
    FakeHelper helper;
    auto* settings = Settings::getInstance()->getProperties();

    // The settings key that once held the key, now filled by someone who edits the file.
    settings->setValue ("update_public_key", keys.getPublicKey());

    serveFeed ({ signedItem() });
    // With the built-in key, the test key's signature cannot verify, so a refusal shows the
    // settings value was ignored.
    managerKey = UpdateManager::builtInPublicKey;
    findUpdate();
    download();

    settings->removeValue ("update_public_key");

    EXPECT_EQ ((std::vector<Pair> { { "Failed to download update.", "Downloading update failed. Try again." } }), boxes);
    EXPECT_EQ (0, quitCalls);
    EXPECT_FALSE (helper.wasStarted());
}

TEST_F (UpdateManagerTest, AfterAFailedDownloadTheUpdateCanBeTriedAgain)
{
    FakeHelper helper;
    serveFeed ({ signedItem() });
    findUpdate();

    // First the server hands out other bytes of the same size, so that the signature is refused;
    // then the signed installer.
    server.on ("GET", installerPath, FakeReply::text (std::string (installer.size(), 'x'), "application/octet-stream"));
    download();
    ASSERT_EQ (1u, boxes.size());
    EXPECT_FALSE (helper.wasStarted());

    server.on ("GET", installerPath, FakeReply::text (installer, "application/octet-stream"));
    boxes.clear();
    download();

    EXPECT_TRUE (boxes.empty());
    EXPECT_EQ (1, quitCalls);
    EXPECT_EQ (4, helper.waitForArguments().size());
    // Two installer requests show that the retry downloaded again instead of reusing the refused
    // file.
    EXPECT_EQ (2u, requestsTo (installerPath));
}

struct QuietCase
{
    const char* name;
    std::function<void (FakeServer&, const std::vector<FeedItem>&)> serve;
    std::vector<FeedItem> items;
    // analytics holds the expected entries; logLine is the expected log text, or empty when only
    // analytics is expected.
    std::vector<std::pair<std::string, std::string>> analytics;
    std::string logLine;
};

TEST_F (UpdateManagerTest, NoUpdateIsQuietApartFromTheLogAndAnalytics)
{
    const auto serveItems = [] (FakeServer& s, const std::vector<FeedItem>& items)
    { s.on ("GET", feedPath, FakeReply::text (makeFeed (items), "application/rss+xml")); };

    // The second case lists a newer item after an older one, and only the first counts. A version
    // with a suffix logs an empty latest. A 503 text reply is reported only to analytics.
    const std::vector<QuietCase> cases = {
        { "the same version", serveItems, { signedItem ("1.0.103") }, {},
          "info: No new version we are: 1.0.103, latest: 1.0.103" },
        { "only the first Windows item counts", serveItems, { signedItem ("1.0.99"), signedItem ("2.0") }, {},
          "info: No new version we are: 1.0.103, latest: 1.0.99" },
        { "a version that is no version", serveItems, { signedItem ("1.0.104-beta") }, {},
          "info: No new version we are: 1.0.103, latest: " },
        { "a feed that is not XML",
          [] (FakeServer& s, const std::vector<FeedItem>&) { s.on ("GET", feedPath, FakeReply::text ("Service Unavailable", "text/plain", 503)); },
          {}, { { "Failed to get updates, statusCode: 4", "" } }, {} },
    };

    for (const auto& quiet : cases)
    {
        SCOPED_TRACE (quiet.name);
        CapturedLog log;
        analytics.clear();
        listener.events.clear();
        quiet.serve (server, quiet.items);

        makeManager();
        manager->checkForUpdates();
        // Waits for whichever output the case expects, since a quiet result gives no listener
        // event to wait on.
        ASSERT_TRUE (waitUntil ([&] { return ! analytics.empty() || (! quiet.logLine.empty() && log.contains (quiet.logLine)); }));
        zentrova::test::pumpMessages();

        EXPECT_EQ (quiet.analytics, analytics);
        EXPECT_TRUE (quiet.logLine.empty() || log.contains (quiet.logLine));
        EXPECT_TRUE (listener.events.empty());
        EXPECT_TRUE (boxes.empty());
        EXPECT_FALSE (manager->isUpdateAvailable());
        EXPECT_EQ (UpdateManager::noUpdate, manager->getState());
        manager.reset();
    }
}

TEST_F (UpdateManagerTest, AnUnreachableFeedIsReportedToAnalyticsOnly)
{
    std::string closedUrl;
    {
        // The server is destroyed at the end of this block, so its URL no longer answers.
        FakeServer gone;
        closedUrl = gone.url();
    }

    setenv ("ZENTROVA_API_URL", closedUrl.c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    makeManager();
    manager->checkForUpdates();
    ASSERT_TRUE (waitUntil ([this] { return ! analytics.empty(); }));
    zentrova::test::pumpMessages();

    // An unreachable feed gives a different status code from the 503 case above, and still shows
    // no box.
    EXPECT_EQ ((std::vector<Pair> { { "Failed to get updates, statusCode: 3", "" } }), analytics);
    EXPECT_TRUE (boxes.empty());
    EXPECT_TRUE (listener.events.empty());
}

TEST_F (UpdateManagerTest, ASecondCheckWhileTheFeedRequestIsHeldOnlyWipesTheDownloads)
{
    CapturedLog log;
    serveFeed ({ signedItem ("1.0.103") });
    makeManager();
    manager->checkForUpdates();
    ASSERT_TRUE (waitUntil ([&] { return log.contains ("info: No new version we are: 1.0.103, latest: 1.0.103"); }));

    const auto leftOver = UpdateManager::getDownloadsFolder().getChildFile ("left-over.exe");
    leftOver.create();
    // The second check empties the downloads folder but makes no second feed request.
    manager->checkForUpdates();
    zentrova::test::pumpMessages();

    EXPECT_FALSE (leftOver.exists());
    EXPECT_EQ (1u, requestsTo (feedPath));
}

TEST_F (UpdateManagerTest, DownloadsStartOnlyWhenAnUpdateIsAvailableAndOnlyOnce)
{
    makeManager();
    // Without a known update, startDownload leaves the state unchanged.
    manager->startDownload();
    EXPECT_EQ (UpdateManager::noUpdate, manager->getState());

    auto slow = FakeReply::text (installer, "application/octet-stream");
    // Stalling halfway keeps the download running while the state and the request count are
    // checked.
    slow.stallAfter = installer.size() / 2;
    server.on ("GET", installerPath, slow);
    serveFeed ({ signedItem() });
    manager.reset();
    findUpdate();

    manager->startDownload();
    // The repeated call is ignored: there is one installer request and a single move to
    // downloading.
    manager->startDownload();
    ASSERT_TRUE (waitUntil ([this] { return server.stalled() > 0; }));
    EXPECT_EQ (UpdateManager::downloading, manager->getState());
    EXPECT_EQ ((std::vector<std::string> { "leaving 1", "changed 2" }), listener.events);

    // The manager is destroyed while the download is held; no quit, box or further request may
    // follow.
    manager.reset();
    server.releaseStalls();
    EXPECT_EQ (1u, requestsTo (installerPath));
    EXPECT_EQ (0, quitCalls);
    EXPECT_TRUE (boxes.empty());
}

TEST_F (UpdateManagerTest, AMissingHelperStopsTheHandOffWithAnError)
{
    // With no helper at its location, the hand-off fails only after the download finished, moving
    // from installing back to update-available.
    FakeHelper::getLocation().deleteFile();
    serveFeed ({ signedItem() });
    findUpdate();
    download();

    EXPECT_EQ ((std::vector<Pair> { { "Failed to install update.", "Helper tool doesn't exist. Try again." } }), boxes);
    EXPECT_EQ ((std::vector<Pair> { { "update", "Failed to install update. Helper tool doesn't exist " } }), analytics);
    EXPECT_EQ (0, quitCalls);
    EXPECT_EQ (UpdateManager::updateAvailable, manager->getState());
    EXPECT_EQ ((std::vector<std::string> { "leaving 1", "changed 2", "leaving 2", "changed 3", "leaving 3 after an error",
                                           "changed 1" }),
               listener.events);
    EXPECT_FALSE (UpdateManager::getDownloadsFolder().getChildFile ("ZentrovaHelper.exe").exists());
    // The downloaded file stays under the URL's file name, while no helper copy is made.
    EXPECT_EQ (1, UpdateManager::getDownloadsFolder().findChildFiles (juce::File::findFiles, true, "Zentrova-Setup-1.0.104.exe").size());
}

TEST_F (UpdateManagerTest, AHelperThatCannotStartIsTriedFiveTimesAndNeverLeftRunning)
{
    CapturedLog log;
    // The helper is given an interpreter path that does not exist, so every launch fails with the
    // same error.
    FakeHelper helper ("/nonexistent/interpreter");
    serveFeed ({ signedItem() });
    findUpdate();
    download();

    const std::string launchError = "Failed to create process: No such file or directory";
    EXPECT_EQ ((std::vector<Pair> { { "Failed to install update.", "Failed to launch helper tool: " + launchError + ". Try again." } }),
               boxes);
    EXPECT_EQ (0, quitCalls);
    EXPECT_FALSE (helper.wasStarted());

    const auto lines = log.lines();
    // Exactly five warning lines show that the launch is tried five times before the error box
    // appears.
    EXPECT_EQ (5, std::count (lines.begin(), lines.end(), "warning: Failed to launch helper tool: " + launchError));
}
}
