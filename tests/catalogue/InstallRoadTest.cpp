/*
 * End-to-end tests of installing catalogue assets, from the download request to the files on disk
 * and the XML record a later start reads back. The InstallRoad fixture points the service at a
 * local FakeServer, sets the access token and writes two host preference files, then activates the
 * 'arena' host. addAsset builds assets in the shape the catalogue reply has, and serve or
 * serveRedirected registers what each bundle address answers. install() starts Plugin::install and
 * waits for the recorder's next finished event. Each test then compares folder trees, event order,
 * the recorded bundles and server requests, including after failed, cancelled or refused installs.
 */
#include "catalogue/ApplicationManager.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/PluginDatabase.h"
#include "catalogue/PluginManager.h"
#include "catalogue/Resolume.h"
#include "platform/SpecialFolders.h"
#include "service/AccessToken.h"
#include "service/AppDataFolder.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/catalogue/ZipFixtures.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zentrova::test::bytesOf;
using zentrova::test::clearInstallState;
using zentrova::test::FakeProcessFinder;
using zentrova::test::FakeReply;
using zentrova::test::FakeRevealer;
using zentrova::test::FakeSaveDialog;
using zentrova::test::FakeServer;
using zentrova::test::getTestHome;
using zentrova::test::hostConfigXml;
using zentrova::test::InstallRecorder;
using zentrova::test::treeOf;
using zentrova::test::waitUntil;
using zentrova::test::writeHostConfig;
using zentrova::test::ZipEntryRecipe;

namespace
{
// The fixture sets this token; in the first test only the bundle request may carry it as a Bearer
// header, and the redirected media request must not.
constexpr const char* token = "tok-install";
// Default scope of addAsset; the tests show the 'arena' host accepts it, and scopeFolder() returns
// its folder unless told otherwise.
constexpr const char* target7 = "resolume7_win64";
// Scope the 'arena' host refuses; installs of bundles limited to it need 'arena6' active or fail
// with "Cannot install bundle."
constexpr const char* target6 = "resolume6_win64";

/** Bytes that do not shrink when deflated, so a cut body really is cut. */
juce::String incompressible (int length)
{
    // Seed 1 gives the same letters on every run, so the cut-off in the body-stops-early case
    // happens at the same place each time.
    juce::Random random (1);
    juce::String text;
    // Random lowercase letters deflate far less than repeated ones, so a 5000-character entry
    // still makes a zip body well over the 1000 bytes the server sends before stopping.
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26)));
    return text;
}

// Zips the recipes in memory and returns the raw bytes as a std::string, which FakeReply::text
// takes as a body and the footage test compares by size.
std::string archive (const std::vector<ZipEntryRecipe>& entries)
{
    return zentrova::test::bytesOf (zentrova::test::makeZip (entries));
}

// A direct application/zip answer, used both behind a redirect and for bundle addresses served
// without one.
FakeReply zipReply (const std::vector<ZipEntryRecipe>& entries)
{
    return FakeReply::text (archive (entries), "application/zip");
}

class InstallRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts each test from a blank install state, so trees, records and download folders left
        // by an earlier test cannot change what is checked here.
        clearInstallState();
        // The API address comes from the environment, but it only takes effect after the reload on
        // the next line, so the order of these two calls matters.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        AccessToken::set (token);

        // Two preference files, one per host version, so scan() finds both 'arena' and 'arena6';
        // the wire-patch test switches between them.
        writeHostConfig ("Resolume Arena", hostConfigXml (7));
        writeHostConfig ("Resolume Arena 6", hostConfigXml (6));
        // The process finder, save dialog and revealer are shared with the tests, which script
        // dialog answers and read titles and revealed files through them.
        applications = std::make_unique<ApplicationManager> (processes, dialog, revealer);
        applications->scan();
        // Most tests install target7 bundles, which are refused unless a host taking that scope is
        // active.
        applications->setActiveApplication (applications->getApplication ("arena"));

        // Built on the catalogue before any asset is added; the tests expect the record file to
        // follow the installs and uninstalls made while it exists.
        database = std::make_unique<PluginDatabase> (catalogue);
        // With the recorder on the catalogue as well as on each plugin, the expected event lists
        // hold both plain and "relayed" entries.
        catalogue.addListener (&recorder);
    }

    void TearDown() override
    {
        // Every listener registration is undone before the catalogue and plugins go, so none keeps
        // a pointer to the recorder.
        catalogue.removeListener (&recorder);

        for (const auto& plugin : catalogue.getPlugins())
            plugin->removeListener (&recorder);

        // Clears the token so no later test inherits it by accident.
        AccessToken::set ({});
        clearInstallState();
    }

    /** An asset as the catalogue reply would bring it, with one bundle per version for the scope;
        each bundle downloads from /bundles/<id>/<version> on the fake store. */
    std::shared_ptr<Plugin> addAsset (const juce::String& id, const juce::String& type, const juce::StringArray& versions,
                                      const juce::StringArray& scopes = { target7 }, const juce::String& slug = "kaleido-bloom")
    {
        // Builds a name, slug and type plus a bundle list, each entry with version, scopes and
        // download url, as parse expects from the catalogue reply.
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", "Asset " + id);
        object->setProperty ("slug", slug);
        object->setProperty ("type", type);
        juce::Array<juce::var> list;

        // Bundles follow the order of versions, so getBundles()[0] is the first version; in the
        // wire test one version with two scopes yields two bundles, index 1 being the target6 one.
        for (const auto& version : versions)
        {
            auto* bundle = new juce::DynamicObject();
            bundle->setProperty ("version", version);
            juce::Array<juce::var> scopeList;
            for (const auto& scope : scopes)
                scopeList.add (scope);
            bundle->setProperty ("scopes", scopeList);
            // Each bundle downloads from its own address on the local server, so the routes
            // registered by serve and serveRedirected meet it.
            bundle->setProperty ("url", bundleUrl (id, version));
            list.add (juce::var (bundle));
        }

        // "bundels" is the key the served catalogue JSON also uses for the bundle list, so assets
        // built here and fetched ones parse the same way.
        object->setProperty ("bundels", list);
        // Registering through the catalogue lets findPlugin, the database and the relayed events
        // see the asset; only the plugin half of the returned pair is used.
        auto plugin = catalogue.getOrCreatePlugin (id).first;
        plugin->parse (juce::var (object));
        // Per-plugin listening records the started, changed, finished and uninstalled events that
        // the tests compare.
        plugin->addListener (&recorder);
        return plugin;
    }

    juce::String bundleUrl (const juce::String& id, const juce::String& version) const
    {
        // For id 101 and version 1.0 this gives <server url>/bundles/101/1.0, the path both
        // addAsset and the registered routes use.
        return juce::String (server.url()) + "/bundles/" + id + "/" + version;
    }

    /** The store answers the bundle's address with a redirect to a media address of its own origin. */
    void serveRedirected (const juce::String& id, const juce::String& version, const std::vector<ZipEntryRecipe>& entries)
    {
        // For id 101 and version 1.0 the media path is /media/101-1.0.zip, the second request the
        // first test expects.
        const auto media = "/media/" + id + "-" + version + ".zip";
        // The redirect target is absolute and on the server's own origin; the refusal test shows
        // relative redirects and plain-http redirects elsewhere end in "Failed to download
        // bundle."
        server.on ("GET", ("/bundles/" + id + "/" + version).toStdString(), FakeReply::redirect (server.url() + media.toStdString()));
        server.on ("GET", media.toStdString(), zipReply (entries));
    }

    void serve (const juce::String& id, const juce::String& version, FakeReply reply)
    {
        // Answers the bundle address directly with any reply, for tests needing a non-zip, error,
        // stalled or cut-short body.
        server.on ("GET", ("/bundles/" + id + "/" + version).toStdString(), std::move (reply));
    }

    /** Installs and waits for the end; returns the message. */
    juce::String install (const std::shared_ptr<Plugin>& plugin, const std::shared_ptr<Bundle>& bundle)
    {
        // Counting finished events rather than reading a flag lets a test install the same plugin
        // several times and still wait for each install's own end.
        const auto before = recorder.finishedCount;
        plugin->install (bundle);
        // If no finish arrives within waitUntil's limit the test fails but goes on, and the
        // returned message is then the previous finish's.
        EXPECT_TRUE (waitUntil ([&] { return recorder.finishedCount > before; }));
        EXPECT_FALSE (plugin->isInstalling());
        // An empty message means the install succeeded; any other text is the failure or refusal
        // given with the finished event.
        return recorder.lastMessage;
    }

    // With the default scope this is the folder the records show as
    // .config/Zentrova/resolume7_win64 under the test home.
    static juce::File scopeFolder (const juce::String& target = target7) { return getPluginFolder (target); }

    static juce::StringArray downloadFolders()
    {
        juce::StringArray names;
        // Only direct children of the app-data folder whose names start with "download" count,
        // which covers numbered ones such as download2; an empty list means every install removed
        // its temporary folder.
        for (const auto& folder : getAppDataFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "download*"))
            names.add (folder.getFileName());
        return names;
    }

    /** What the local record holds, read back the way the next start reads it. */
    static juce::StringArray recorded()
    {
        juce::StringArray lines;
        const auto xml = juce::parseXML (PluginDatabase::getFile());

        // A missing or unreadable file gives "<no file>" rather than an empty list, so tests
        // expecting no records also require the file to exist.
        if (xml == nullptr)
            return { "<no file>" };

        // Walks assets, then each asset's bundles, the same layout as the exact XML compared in
        // the first test.
        for (const auto* asset : xml->getChildByName ("assets")->getChildIterator())
            for (const auto* bundle : asset->getChildByName ("bundles")->getChildIterator())
                lines.add (asset->getStringAttribute ("id") + " " + bundle->getStringAttribute ("scope") + " "
                           + bundle->getStringAttribute ("version") + " "
                           + juce::File (bundle->getStringAttribute ("path")).getRelativePathFrom (getTestHome()));

        return lines;
    }

    // Answers the routes registered with on() and keeps each request for inspection.
    FakeServer server;
    std::shared_ptr<FakeProcessFinder> processes = std::make_shared<FakeProcessFinder>();
    std::shared_ptr<FakeSaveDialog> dialog = std::make_shared<FakeSaveDialog>();
    std::shared_ptr<FakeRevealer> revealer = std::make_shared<FakeRevealer>();
    // Created in SetUp once the host preference files are written, because scan() reads them.
    std::unique_ptr<ApplicationManager> applications;
    PluginManager catalogue;
    // Declared after catalogue, so it is destroyed first and never outlives the catalogue it was
    // built on.
    std::unique_ptr<PluginDatabase> database;
    // Declared last, so it is destroyed first; TearDown has already removed it from every listener
    // list by then.
    InstallRecorder recorder;
};
}

// Walks the whole path for one plug-in: token on the bundle request only, redirect to media,
// placement, temporary folder removed, exact record bytes, host preferences and a restart.
TEST_F (InstallRoad, PlugInArrivesThroughTheStoresRedirectAndSurvivesARestart)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0" });
    // The explicit "Bloom/" entry makes the top-level folder the bundle's install path, not a file
    // inside it.
    serveRedirected ("101", "1.0", { { "Bloom/", "" }, { "Bloom/Bloom.dll", "bloom 1.0" }, { "Bloom/presets/a.xml", "<a/>" } });
    const auto bundle = plugin->getBundles()[0];

    ASSERT_EQ (install (plugin, bundle), "");

    const auto requests = server.requests();
    // Exactly two requests: the bundle address with the token, then the redirect's media address
    // without it.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].header ("Authorization"), std::string ("Bearer ") + token);
    EXPECT_FALSE (requests[1].hasHeader ("Authorization"));
    EXPECT_EQ (requests[1].path, "/media/101-1.0.zip");

    const auto placed = scopeFolder().getChildFile ("Bloom");
    EXPECT_EQ (bundle->getInstallPath(), placed);
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll", "Bloom/presets", "Bloom/presets/a.xml" }));
    EXPECT_EQ (placed.getChildFile ("Bloom.dll").loadFileAsString(), "bloom 1.0");
    EXPECT_TRUE (downloadFolders().isEmpty());
    // Order matters: started, one change, then the plugin's finished event followed by the
    // catalogue's relayed one.
    EXPECT_EQ (recorder.events.joinIntoString (" | "), juce::StringArray ({ "started 101 resolume7_win64 1.0", "changed 101",
                                                     "finished 101 resolume7_win64 1.0 ''",
                                                     "relayed finished 101 resolume7_win64 1.0 ''" }).joinIntoString (" | "));

    // The record uses CRLF line ends and wraps the long bundle element, so this compares exact
    // bytes and any change to the writer's layout fails here.
    const auto expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                        "<easy version=\"0.2\">\r\n"
                                        "  <assets>\r\n"
                                        "    <asset id=\"101\" name=\"Asset 101\" type=\"plugin_effect\">\r\n"
                                        "      <bundles>\r\n"
                                        "        <bundle scope=\"resolume7_win64\" path=\"")
                          + placed.getFullPathName() + "\"\r\n"
                          + "                version=\"1.0\"/>\r\n"
                            "      </bundles>\r\n"
                            "    </asset>\r\n"
                            "  </assets>\r\n"
                            "</easy>\r\n";
    EXPECT_EQ (bytesOf (PluginDatabase::getFile()), expected);

    // The host set-up flow adds the plug-in folder to the host's preferences.
    auto host = std::dynamic_pointer_cast<Resolume> (applications->getActiveApplication());
    // Configuring twice must still leave a single PluginDirectories entry holding the scope
    // folder, so repeated set-up adds no duplicates.
    ASSERT_EQ (host->configure (scopeFolder()), "");
    ASSERT_EQ (host->configure (scopeFolder()), "");
    const auto preferences = juce::parseXML (host->getConfigFile());
    const auto* directories = preferences->getChildByName ("VideoEngine")->getChildByName ("Params")->getChildByName ("ParamStrings");
    ASSERT_NE (directories, nullptr);
    EXPECT_EQ (directories->getStringAttribute ("name"), "PluginDirectories");
    ASSERT_EQ (directories->getNumChildElements(), 1);
    EXPECT_EQ (directories->getChildElement (0)->getStringAttribute ("value"), scopeFolder().getFullPathName());

    // A fresh manager and database read the record as the next start would; needsMigration being
    // false shows the written format needs no conversion.
    PluginManager restarted;
    PluginDatabase restartedDatabase (restarted);
    EXPECT_FALSE (restartedDatabase.needsMigration());
    ASSERT_EQ (restartedDatabase.load(), "");
    const auto restored = restarted.findPlugin ("101");
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getName(), "Asset 101");
    EXPECT_EQ (restored->getType(), "plugin_effect");
    EXPECT_TRUE (restored->isInstalled (target7));
    EXPECT_EQ (restored->getInstalledBundle (target7)->getInstallPath(), placed);
}

// The catalogue name "a" plus U+0001 is stored as is; the next start must still read the record,
// getting U+FFFD in place of the control character.
TEST_F (InstallRoad, AControlCharacterInTheNameFromTheCatalogueLeavesARecordTheNextStartReads)
{
    server.on ("GET", "/v4/assets", FakeReply::json (R"({"data": [{"id": "1", "name": "a\u0001", "slug": "a", "type": "plugin_effect",
        "bundels": [{"version": "1.0", "scopes": [")" + std::string (target7) + R"("], "url": ")" + bundleUrl ("1", "1.0").toStdString() + R"("}]}]})"));
    serveRedirected ("1", "1.0", { { "Glow/", "" }, { "Glow/Glow.dll", "glow" } });
    catalogue.fetchPlugins();
    // fetchPlugins is asynchronous; the wait covers both assets arriving and loading having ended.
    ASSERT_TRUE (waitUntil ([&] { return catalogue.hasAssets() && ! catalogue.isLoading(); }));
    const auto plugin = catalogue.findPlugin ("1");
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->getName() == juce::String ("a") + juce::String::charToString (1));
    // Fetched plugins do not get the recorder that addAsset attaches, so it is added before
    // install waits on its events.
    plugin->addListener (&recorder);
    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    PluginManager restarted;
    PluginDatabase restartedDatabase (restarted);
    // No file of this name may appear after the restart, and load must report no error.
    EXPECT_FALSE (getAppDataFolder().getChildFile ("plugins.xml.unreadable").exists());
    ASSERT_EQ (restartedDatabase.load(), "");
    const auto restored = restarted.findPlugin ("1");
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->getName() == juce::String ("a") + juce::String::charToString (0xfffd));
    EXPECT_EQ (restored->getType(), "plugin_effect");
    ASSERT_TRUE (restored->isInstalled (target7));
    EXPECT_EQ (restored->getInstalledBundle (target7)->getInstallPath(), scopeFolder().getChildFile ("Glow"));
}

TEST_F (InstallRoad, UpdatePlacesTheNewBundleBeforeTheOldGoesThenUninstallRemovesIt)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0", "1.1" });
    serveRedirected ("101", "1.0", { { "Bloom-1.0/Bloom.dll", "bloom 1.0" } });
    serveRedirected ("101", "1.1", { { "Bloom-1.1/Bloom.dll", "bloom 1.1" } });
    const auto old = plugin->getBundles()[0];
    const auto fresh = plugin->getBundles()[1];
    ASSERT_EQ (install (plugin, old), "");
    // With 1.0 installed, 1.1 is offered as the update for the active host's version.
    EXPECT_EQ (plugin->getUpdateBundle (target7, applications->getActiveVersion()), fresh);
    recorder.events.clear();

    ASSERT_EQ (install (plugin, fresh), "");

    // The 1.1 install starts, the plugin changes, and only then is 1.0 uninstalled before 1.1
    // finishes: the new bundle is placed before the old one is removed.
    EXPECT_EQ (recorder.events.joinIntoString (" | "), juce::StringArray ({ "started 101 resolume7_win64 1.1",
                                                     "changed 101", "uninstalled 101 resolume7_win64 1.0",
                                                     "relayed uninstalled 101 resolume7_win64 1.0",
                                                     "changed 101",
                                                     "finished 101 resolume7_win64 1.1 ''",
                                                     "relayed finished 101 resolume7_win64 1.1 ''" }).joinIntoString (" | "));
    EXPECT_FALSE (old->isInstalled());
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Bloom-1.1", "Bloom-1.1/Bloom.dll" }));
    // The record holds only the new bundle, in its own Bloom-1.1 folder.
    EXPECT_EQ (recorded(), juce::StringArray ({ "101 resolume7_win64 1.1 .config/Zentrova/resolume7_win64/Bloom-1.1" }));
    recorder.events.clear();

    EXPECT_EQ (plugin->uninstall (fresh), "");

    EXPECT_EQ (recorder.events.joinIntoString (" | "), juce::StringArray ({ "changed 101", "uninstalled 101 resolume7_win64 1.1",
                                                     "relayed uninstalled 101 resolume7_win64 1.1" }).joinIntoString (" | "));
    EXPECT_TRUE (treeOf (scopeFolder()).isEmpty());
    EXPECT_FALSE (plugin->isInstalled (target7));
    EXPECT_TRUE (recorded().isEmpty());
    // Uninstalling a bundle that is no longer installed is refused with a message instead of
    // succeeding again.
    EXPECT_EQ (plugin->uninstall (fresh), "Bundle not installed.");
}

TEST_F (InstallRoad, UpdateUnderTheSameNameKeepsTheNewFiles)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0", "1.1" });
    serveRedirected ("101", "1.0", { { "Bloom/Bloom.dll", "bloom 1.0" }, { "Bloom/old-only.txt", "x" } });
    serveRedirected ("101", "1.1", { { "Bloom/Bloom.dll", "bloom 1.1" } });
    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    ASSERT_EQ (install (plugin, plugin->getBundles()[1]), "");

    // Under the same folder name the new files replace the folder rather than merging into it, so
    // old-only.txt from 1.0 is gone.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll" }));
    EXPECT_EQ (scopeFolder().getChildFile ("Bloom/Bloom.dll").loadFileAsString(), "bloom 1.1");
    EXPECT_EQ (recorded(), juce::StringArray ({ "101 resolume7_win64 1.1 .config/Zentrova/resolume7_win64/Bloom" }));
}

TEST_F (InstallRoad, FailedUpdateLeavesThePreviousBundleInstalledAndRecorded)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0", "1.1" });
    serveRedirected ("101", "1.0", { { "Bloom-1.0/Bloom.dll", "bloom 1.0" } });
    serveRedirected ("101", "1.1", { { "Bloom-1.1/Bloom.dll", "bloom 1.1" } });
    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    // The unpack succeeds; the placement meets a file where the new folder should go.
    scopeFolder().getChildFile ("Bloom-1.1").replaceWithText ("in the way");
    EXPECT_EQ (install (plugin, plugin->getBundles()[1]), "failed to move bundle");

    EXPECT_EQ (plugin->getInstalledBundle (target7), plugin->getBundles()[0]);
    EXPECT_FALSE (plugin->getBundles()[1]->isInstalled());
    // The blocking file stays; Bloom-1.0, its record, and no temporary download folder are what
    // remain.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Bloom-1.0", "Bloom-1.0/Bloom.dll", "Bloom-1.1" }));
    EXPECT_EQ (recorded(), juce::StringArray ({ "101 resolume7_win64 1.0 .config/Zentrova/resolume7_win64/Bloom-1.0" }));
    EXPECT_TRUE (downloadFolders().isEmpty());
}

TEST_F (InstallRoad, AssetsSharingATopLevelFolderKeepEachOthersFiles)
{
    const auto first = addAsset ("101", "plugin_effect", { "1.0" });
    const auto second = addAsset ("102", "plugin_effect", { "2.0" });
    serveRedirected ("101", "1.0", { { "Pack/Bloom.dll", "bloom" }, { "Pack/shared/readme.txt", "bloom readme" } });
    serveRedirected ("102", "2.0", { { "Pack/Rain.dll", "rain" }, { "Pack/shared/readme.txt", "rain readme" } });
    const auto pack = scopeFolder().getChildFile ("Pack");

    ASSERT_EQ (install (first, first->getBundles()[0]), "");
    ASSERT_EQ (install (second, second->getBundles()[0]), "");
    // A file no bundle brought; no uninstall below may remove it.
    pack.getChildFile ("user-notes.txt").replaceWithText ("the user's own");

    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Pack", "Pack/Bloom.dll", "Pack/Rain.dll", "Pack/shared",
                                                            "Pack/shared/readme.txt", "Pack/user-notes.txt" }));
    // The later install overwrote the shared read-me, so it holds 102's text.
    EXPECT_EQ (pack.getChildFile ("shared/readme.txt").loadFileAsString(), "rain readme");
    EXPECT_EQ (recorded(), juce::StringArray ({ "101 resolume7_win64 1.0 .config/Zentrova/resolume7_win64/Pack",
                                                "102 resolume7_win64 2.0 .config/Zentrova/resolume7_win64/Pack" }));

    // Uninstalling 101 takes only its Bloom.dll; the shared read-me stays because 102 still uses
    // that path.
    EXPECT_EQ (first->uninstall (first->getBundles()[0]), "");
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Pack", "Pack/Rain.dll", "Pack/shared",
                                                            "Pack/shared/readme.txt", "Pack/user-notes.txt" }));
    EXPECT_EQ (recorded(), juce::StringArray ({ "102 resolume7_win64 2.0 .config/Zentrova/resolume7_win64/Pack" }));

    EXPECT_EQ (second->uninstall (second->getBundles()[0]), "");
    // Once no bundle uses Pack, only the folder and the user's file in it remain.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Pack", "Pack/user-notes.txt" }));
    EXPECT_TRUE (recorded().isEmpty());
}

TEST_F (InstallRoad, AnAssetWhoseIdIsTooLongToNameItsRecordKeepsTheFilesOfAnotherInTheSharedFolder)
{
    // Both bring the shared read-me, and the user keeps notes beside them: each uninstall, in either
    // order, takes only what no other bundle still uses, and never what the user put there.
    struct Case
    {
        const char* order;
        juce::String longId, otherId;
        bool longFirst;
        juce::StringArray afterFirst;
    };

    // Ids of 240 repeated digits; afterFirst is the tree expected after the first uninstall: the
    // other asset's Rain.dll stays when the long id goes first, its Long.dll when it goes last.
    const Case cases[] = {
        { "long id first", juce::String::repeatedString ("7", 240), "102", true,
          { "GlowFx", "GlowFx/Rain.dll", "GlowFx/readme.txt", "GlowFx/user-notes.txt" } },
        { "long id last", juce::String::repeatedString ("8", 240), "103", false,
          { "GlowFx", "GlowFx/Long.dll", "GlowFx/readme.txt", "GlowFx/user-notes.txt" } },
    };

    for (const auto& c : cases)
    {
        // Labels any failure inside the loop with the uninstall order being run.
        SCOPED_TRACE (c.order);
        const auto longOne = addAsset (c.longId, "plugin_effect", { "1.0" });
        const auto other = addAsset (c.otherId, "plugin_effect", { "1.0" });
        serveRedirected (c.longId, "1.0", { { "GlowFx/Long.dll", "long" }, { "GlowFx/readme.txt", "read me" } });
        serveRedirected (c.otherId, "1.0", { { "GlowFx/Rain.dll", "rain" }, { "GlowFx/readme.txt", "read me" } });
        ASSERT_EQ (install (longOne, longOne->getBundles()[0]), "");
        ASSERT_EQ (install (other, other->getBundles()[0]), "");
        scopeFolder().getChildFile ("GlowFx/user-notes.txt").replaceWithText ("the user's own");

        const auto first = c.longFirst ? longOne : other;
        const auto second = c.longFirst ? other : longOne;
        EXPECT_EQ (first->uninstall (first->getBundles()[0]), "");
        EXPECT_EQ (treeOf (scopeFolder()), c.afterFirst);
        EXPECT_EQ (recorded(), juce::StringArray ({ second->getId() + " resolume7_win64 1.0 .config/Zentrova/resolume7_win64/GlowFx" }));

        EXPECT_EQ (second->uninstall (second->getBundles()[0]), "");
        EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "GlowFx", "GlowFx/user-notes.txt" }));
        EXPECT_TRUE (recorded().isEmpty());
        // Removes the folder holding the user's notes so the next case starts from an empty scope
        // folder.
        ASSERT_TRUE (scopeFolder().getChildFile ("GlowFx").deleteRecursively());
    }
}

TEST_F (InstallRoad, FailedCopyLeavesNoRecordAndARetryWorks)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0" });
    const auto bundle = plugin->getBundles()[0];
    serveRedirected ("101", "1.0", { { "Bloom.dll", "bloom" } });

    // The unpack succeeds; the placement meets a folder where the file should go.
    const auto inTheWay = scopeFolder().getChildFile ("Bloom.dll");
    // A folder at the path where the single file Bloom.dll should land makes the copy fail after a
    // good unpack.
    ASSERT_TRUE (inTheWay.getChildFile ("mine.txt").create());
    EXPECT_EQ (install (plugin, bundle), "failed to copy download to scope folder");
    EXPECT_FALSE (bundle->isInstalled());
    // The folder and the user's file in it are left exactly as they were.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Bloom.dll", "Bloom.dll/mine.txt" }));
    EXPECT_TRUE (recorded().isEmpty());

    // With the obstacle gone the same bundle installs, showing the failure left nothing that
    // blocks a retry.
    ASSERT_TRUE (inTheWay.deleteRecursively());
    EXPECT_EQ (install (plugin, bundle), "");
    EXPECT_EQ (bundle->getInstallPath(), scopeFolder().getChildFile ("Bloom.dll"));
    EXPECT_EQ (recorded(), juce::StringArray ({ "101 resolume7_win64 1.0 .config/Zentrova/resolume7_win64/Bloom.dll" }));
}

TEST_F (InstallRoad, AnInstallWhoseSyncFailsTakesBackWhatItPlacedAndARetryWorks)
{
    struct Case
    {
        const char* id;
        std::vector<ZipEntryRecipe> entries;
        const char* message;
        const char* placed;
    };

    // A single file fails at the copy step, a folder at the move step; placed names what a
    // successful retry leaves in the scope folder.
    const Case cases[] = {
        { "101", { { "Bloom.dll", "bloom" } }, "failed to copy download to scope folder", "Bloom.dll" },
        { "102", { { "Rain/Rain.dll", "rain" }, { "Rain/presets/a.xml", "<a/>" } }, "failed to move bundle", "Rain" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto plugin = addAsset (c.id, "plugin_effect", { "1.0" });
        const auto bundle = plugin->getBundles()[0];
        serveRedirected (c.id, "1.0", c.entries);

        {
            // While this object lives, the sync after placement fails; it also keeps the folders
            // synced, which must be exactly the scope folder.
            zentrova::test::FailingSync failing;
            EXPECT_EQ (install (plugin, bundle), c.message);
            EXPECT_EQ (failing.folders, juce::Array<juce::File> ({ scopeFolder() }));
        }

        EXPECT_FALSE (bundle->isInstalled());
        // Whatever the failed install placed is taken back; the joined tree is printed to explain
        // any leftover.
        EXPECT_TRUE (treeOf (scopeFolder()).isEmpty()) << treeOf (scopeFolder()).joinIntoString (", ");
        EXPECT_TRUE (recorded().isEmpty());
        EXPECT_TRUE (downloadFolders().isEmpty());

        // FailingSync is gone at the end of the block above, so this retry must succeed.
        ASSERT_EQ (install (plugin, bundle), "");
        EXPECT_EQ (bundle->getInstallPath(), scopeFolder().getChildFile (c.placed));
        // Uninstalling leaves the scope folder empty for the next case.
        ASSERT_EQ (plugin->uninstall (bundle), "");
    }
}

TEST_F (InstallRoad, AnUpdateUnderTheSameFileNameWhoseSyncFailsLeavesThePreviousBundleItsFile)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0", "1.1" });
    serveRedirected ("101", "1.0", { { "Bloom.dll", "bloom 1.0" } });
    serveRedirected ("101", "1.1", { { "Bloom.dll", "bloom 1.1" } });
    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    zentrova::test::FailingSync failing;
    // The new version uses the same file name, so taking back the failed placement must not delete
    // the file the installed 1.0 bundle owns.
    EXPECT_EQ (install (plugin, plugin->getBundles()[1]), "failed to copy download to scope folder");

    EXPECT_EQ (plugin->getInstalledBundle (target7), plugin->getBundles()[0]);
    EXPECT_FALSE (plugin->getBundles()[1]->isInstalled());
    // Bloom.dll is still there and the record still names 1.0 as installed.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "Bloom.dll" }));
    EXPECT_EQ (recorded(), juce::StringArray ({ "101 resolume7_win64 1.0 .config/Zentrova/resolume7_win64/Bloom.dll" }));
}

TEST_F (InstallRoad, WirePatchLandsInTheWireFolderWithItsReadme)
{
    const auto plugin = addAsset ("102", "wire_effect", { "1.2" });
    serveRedirected ("102", "1.2", { { "Garden.wire/patch.xml", "<patch/>" } });

    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    const auto wire = getWirePatchFolder();
    // Wire patches go under Documents/Resolume Wire/Patches/Zentrova, in a folder named after the
    // asset id, and nothing goes to the scope folder.
    EXPECT_EQ (wire, SpecialFolders::getDocumentsFolder().getChildFile ("Resolume Wire/Patches/Zentrova"));
    EXPECT_EQ (treeOf (wire), juce::StringArray ({ "102", "102/Garden.wire", "102/Garden.wire/patch.xml", "readme.txt" }));
    // The install writes this read-me at the top of the wire folder.
    EXPECT_EQ (bytesOf (wire.getChildFile ("readme.txt")), "This folder is managed by Zentrova, don't put your own files here");
    EXPECT_EQ (plugin->getBundles()[0]->getInstallPath(), wire.getChildFile ("102/Garden.wire"));
    EXPECT_TRUE (treeOf (scopeFolder()).isEmpty());

    // An edited read-me survives the uninstall and is not overwritten by the next install.
    wire.getChildFile ("readme.txt").replaceWithText ("edited");
    EXPECT_EQ (plugin->uninstall (plugin->getBundles()[0]), "");
    EXPECT_EQ (treeOf (wire), juce::StringArray ({ "readme.txt" }));

    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");
    EXPECT_EQ (bytesOf (wire.getChildFile ("readme.txt")), "edited");
}

TEST_F (InstallRoad, RemovingOneTargetsWirePatchKeepsTheOtherTargetsFiles)
{
    struct Case { const char* name7; const char* name6; };
    // In the second case both targets use the same patch folder name.
    const Case cases[] = { { "Garden.wire", "Garden6.wire" }, { "Garden.wire", "Garden.wire" } };

    for (const auto& c : cases)
    {
        // Each case starts from a blank install state.
        clearInstallState();
        const auto seven = addAsset ("102", "wire_effect", { "1.2" }, { target7, target6 });
        const auto six = seven->getBundles()[1];
        serveRedirected ("102", "1.2", { { juce::String (c.name7) + "/patch.xml", "seven" } });
        applications->setActiveApplication (applications->getApplication ("arena"));
        ASSERT_EQ (install (seven, seven->getBundles()[0]), "");

        // Registering the address again changes what the target6 install downloads, so the two
        // patches differ in content.
        serveRedirected ("102", "1.2", { { juce::String (c.name6) + "/patch.xml", "six" } });
        // Switching to 'arena6' lets the target6 bundle install.
        applications->setActiveApplication (applications->getApplication ("arena6"));
        ASSERT_EQ (install (seven, six), "") << c.name6;

        // Removing the target6 patch must leave the target7 bundle installed with its patch.xml,
        // even when both used Garden.wire.
        EXPECT_EQ (seven->uninstall (six), "");

        const auto kept = seven->getInstalledBundle (target7);
        ASSERT_NE (kept, nullptr) << c.name6;
        EXPECT_TRUE (kept->getInstallPath().getChildFile ("patch.xml").existsAsFile()) << c.name6;
        EXPECT_EQ (seven->uninstall (kept), "");
        // Once both bundles are gone the asset's id folder is removed as well.
        EXPECT_FALSE (getWirePatchFolder().getChildFile ("102").exists()) << c.name6;
    }
}

TEST_F (InstallRoad, FootageLandsInTheFootageFolderAsZipAndIsShown)
{
    const auto footageFolder = SpecialFolders::getDocumentsFolder().getChildFile ("Footage");
    // The footage folder comes from this setting.
    Settings::getInstance()->getProperties()->setValue (Settings::footagePathKey, footageFolder.getFullPathName());
    // An empty scope and slug "neon-rain"; the slug names both the folder and the zip below.
    const auto plugin = addAsset ("103", "footage", { "1.0" }, juce::StringArray (""), "neon-rain");
    const auto body = archive ({ { "clip.mov", "frames" } });
    serve ("103", "1.0", FakeReply::text (body, "application/zip"));

    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    // Footage stays as the downloaded zip at <footage>/<slug>/<slug>.zip, so its size equals the
    // served body's.
    const auto packed = footageFolder.getChildFile ("neon-rain/neon-rain.zip");
    EXPECT_EQ (treeOf (footageFolder), juce::StringArray ({ "neon-rain", "neon-rain/neon-rain.zip" }));
    EXPECT_EQ (packed.getSize(), (juce::int64) body.size());
    EXPECT_EQ (revealer->revealed, juce::Array<juce::File> ({ packed }));
    // Footage is not marked installed, so installing again is allowed and reveals the file a
    // second time.
    EXPECT_FALSE (plugin->getBundles()[0]->isInstalled());
    EXPECT_TRUE (downloadFolders().isEmpty());

    EXPECT_EQ (install (plugin, plugin->getBundles()[0]), "");
    EXPECT_EQ (revealer->revealed.size(), 2);
}

TEST_F (InstallRoad, AnotherKindGoesThroughTheSaveDialog)
{
    const auto plugin = addAsset ("104", "preset_pack", { "1.0" }, juce::StringArray (""));
    serve ("104", "1.0", zipReply ({ { "Presets.pack", "presets" } }));
    const auto chosen = SpecialFolders::getDocumentsFolder().getChildFile ("Presets.pack");
    // The save dialog returns this file without user input.
    dialog->answer = chosen;

    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    // The dialog's title carries the asset's name.
    EXPECT_EQ (dialog->titles, juce::StringArray ({ "Tell us where you want to save: Asset 104" }));
    EXPECT_EQ (chosen.loadFileAsString(), "presets");
    EXPECT_EQ (plugin->getBundles()[0]->getInstallPath(), chosen);
    EXPECT_EQ (revealer->revealed, juce::Array<juce::File> ({ chosen }));

    EXPECT_EQ (plugin->uninstall (plugin->getBundles()[0]), "");
    // Uninstall forgets the bundle but leaves the file saved where the user chose.
    EXPECT_TRUE (chosen.existsAsFile());
}

TEST_F (InstallRoad, SecondInstallWhileTheSaveDialogIsOpenLeavesTheFirstAlone)
{
    const auto plugin = addAsset ("104", "preset_pack", { "1.0", "1.1" }, juce::StringArray (""));
    serve ("104", "1.0", zipReply ({ { "Presets.pack", "presets" } }));
    dialog->answer = SpecialFolders::getDocumentsFolder().getChildFile ("Presets.pack");
    juce::String secondMessage;
    // whileOpen runs while the first install's dialog is showing; a second install there must be
    // refused at once.
    dialog->whileOpen = [&]
    {
        plugin->install (plugin->getBundles()[1]);
        secondMessage = recorder.lastMessage;
    };

    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    EXPECT_EQ (secondMessage, "Already downloading.");
    EXPECT_EQ (dialog->answer.loadFileAsString(), "presets");
    // Only the first bundle's download was requested; the refused 1.1 never reached the server.
    EXPECT_EQ (server.requestCount(), 1u);
}

TEST_F (InstallRoad, HostileInputIsRefusedWithoutATraceOutsideOurFolders)
{
    struct Case
    {
        const char* why;
        const char* id;
        const char* type;
        const char* slug;
        std::function<FakeReply (const FakeServer&)> reply;
        const char* message;
    };

    // Wraps fixed entries in a reply factory; the server argument is unused.
    const auto zipOf = [] (std::vector<ZipEntryRecipe> entries) { return [entries] (const FakeServer&) { return zipReply (entries); }; };
    const Case cases[] = {
        { "parent step", "201", "plugin_effect", "a", zipOf ({ { "ok.dll", "x" }, { "../escape.dll", "x" } }), "Failed to unzip download." },
        { "absolute name", "202", "plugin_effect", "a", zipOf ({ { "/tmp/zentrova-escape.dll", "x" } }), "Failed to unzip download." },
        { "symbolic link", "203", "wire_effect", "a", zipOf ({ { "Patch.wire", getTestHome().getFullPathName().toRawUTF8(), true } }),
          "Failed to unzip download." },
        { "no zip", "204", "plugin_effect", "a", [] (const FakeServer&) { return FakeReply::text ("<html>gone</html>", "text/html"); },
          "Invalid download, no entries." },
        { "not found", "205", "plugin_effect", "a", [] (const FakeServer&) { return FakeReply::text ("not found", "text/plain", 404); },
          "Failed to download bundle." },
        { "body stops early", "206", "plugin_effect", "a",
          [] (const FakeServer&) { auto r = zipReply ({ { "Bloom.dll", incompressible (5000) } }); r.stopAfter = 1000; return r; },
          "Failed to download bundle." },
        { "redirect to plain http elsewhere", "207", "plugin_effect", "a",
          [] (const FakeServer&) { return FakeReply::redirect ("http://198.51.100.7/bundle.zip"); }, "Failed to download bundle." },
        { "relative redirect", "208", "plugin_effect", "a", [] (const FakeServer&) { return FakeReply::redirect ("bundle.zip"); },
          "Failed to download bundle." },
        { "id with a parent step", "../x", "plugin_effect", "a", zipOf ({ { "Bloom.dll", "x" } }), "Invalid asset id." },
        { "id with a separator", "a/b", "wire_effect", "a", zipOf ({ { "Bloom.dll", "x" } }), "Invalid asset id." },
        { "dot id", ".", "plugin_effect", "a", zipOf ({ { "Bloom.dll", "x" } }), "Invalid asset id." },
        { "id with a control character", "a\x01", "plugin_effect", "a", zipOf ({ { "Bloom.dll", "x" } }), "Invalid asset id." },
        { "footage slug with a parent step", "209", "footage", "../../escape", zipOf ({ { "clip.mov", "x" } }), "Invalid asset slug." },
        { "empty footage slug", "210", "footage", "", zipOf ({ { "clip.mov", "x" } }), "Invalid asset slug." },
    };

    const auto home = getTestHome();
    // Every path under the test home except the record file, the exact .config/Zentrova/Zentrova
    // path and anything under tmp; a refused install must not change this list.
    const auto outsideOurFolders = [&]
    {
        juce::StringArray paths;
        for (const auto& path : treeOf (home))
            if (! path.startsWith (".config/Zentrova/plugins.xml") && path != ".config/Zentrova/Zentrova" && ! path.startsWith ("tmp"))
                paths.add (path);
        return paths;
    };

    for (const auto& c : cases)
    {
        const auto before = outsideOurFolders();
        // Footage bundles have an empty scope; every other case uses target7.
        const auto scope = juce::String (c.type) == "footage" ? juce::String() : juce::String (target7);
        const auto plugin = addAsset (c.id, c.type, { "1.0" }, juce::StringArray (scope), c.slug);
        serve (c.id, "1.0", c.reply (server));

        EXPECT_EQ (install (plugin, plugin->getBundles()[0]), c.message) << c.why;
        EXPECT_FALSE (plugin->getBundles()[0]->isInstalled()) << c.why;
        EXPECT_EQ (outsideOurFolders(), before) << c.why;
        EXPECT_TRUE (recorded().isEmpty()) << c.why;
        // The absolute-name case must not have written its target.
        EXPECT_FALSE (juce::File ("/tmp/zentrova-escape.dll").exists()) << c.why;
    }

    // No refused install reveals a file.
    EXPECT_TRUE (revealer->revealed.isEmpty());
}

TEST_F (InstallRoad, RefusalsComeInTheirOrder)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0", "1.1" });
    const auto other = addAsset ("301", "plugin_effect", { "9.0" });
    const auto sixOnly = addAsset ("302", "plugin_effect", { "1.0" }, { target6 });
    const auto badId = addAsset ("..", "plugin_effect", { "1.0" }, { target6 });
    const auto body = archive ({ { "Bloom.dll", juce::String::repeatedString ("x", 4000) } });
    auto stalled = FakeReply::text (body, "application/zip");
    // The server stops sending after 10 bytes until releaseStalls, which keeps the first install
    // in progress.
    stalled.stallAfter = 10;
    serve ("101", "1.0", stalled);
    serve ("101", "1.1", zipReply ({ { "Bloom.dll", "x" } }));

    plugin->install (plugin->getBundles()[0]);
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    EXPECT_TRUE (plugin->isInstalling());
    // A second bundle of the same asset is refused while the first is still downloading, and the
    // first keeps going.
    plugin->install (plugin->getBundles()[1]);
    EXPECT_EQ (recorder.lastMessage, "Already downloading.");
    EXPECT_TRUE (plugin->isInstalling());
    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    EXPECT_EQ (recorder.lastMessage, "");
    EXPECT_EQ (plugin->getInstalledBundle (target7), plugin->getBundles()[0]);

    const auto requestsBefore = server.requestCount();
    // The target6-only bundle is marked installed by hand, so its refusal is "Already installed."
    // although 'arena' is active, which shows that check comes before the host check.
    sixOnly->getBundles()[0]->setInstallPath (scopeFolder (target6).getChildFile ("Six.dll"));

    struct Case { std::shared_ptr<Plugin> asset; std::shared_ptr<Bundle> bundle; const char* message; };
    // The bad id is refused as "Cannot install bundle.", not "Invalid asset id.", because its
    // target6 scope fails the host check first.
    const Case cases[] = {
        { plugin, plugin->getBundles()[0], "Already installed." },
        { plugin, other->getBundles()[0], "Bundle not for this plugin." },
        { sixOnly, sixOnly->getBundles()[0], "Already installed." },
        { badId, badId->getBundles()[0], "Cannot install bundle." },
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();
        c.asset->install (c.bundle);
        EXPECT_EQ (recorder.lastMessage, c.message);
        // Each refusal still begins with a started event.
        EXPECT_TRUE (recorder.events[0].startsWith ("started")) << c.message;
    }

    // None of the refusals sent a request or left a download folder.
    EXPECT_EQ (server.requestCount(), requestsBefore);
    EXPECT_TRUE (downloadFolders().isEmpty());
}

TEST_F (InstallRoad, WithoutAMatchingActiveHostNothingIsDownloaded)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0" }, { target6 });

    // Refused both with a host that does not take the scope and with no active host at all, before
    // any request.
    EXPECT_EQ (install (plugin, plugin->getBundles()[0]), "Cannot install bundle.");
    applications->setActiveApplication (nullptr);
    EXPECT_EQ (install (plugin, plugin->getBundles()[0]), "Cannot install bundle.");
    EXPECT_EQ (server.requestCount(), 0u);
}

TEST_F (InstallRoad, AnEqualBundleObjectInstallsTheAssetsOwn)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0" });
    serve ("101", "1.0", zipReply ({ { "Bloom.dll", "x" } }));
    auto stranger = std::make_shared<Plugin> ("101");
    // A separate asset with the same id, plus a bundle with the same scope and version as the
    // catalogue asset's.
    const auto lookalike = stranger->getOrCreateBundle (target7, { 1, 0, 0 });

    // The install places the asset's own bundle, leaving the lookalike object not installed.
    EXPECT_EQ (install (plugin, lookalike), "");
    EXPECT_TRUE (plugin->getBundles()[0]->isInstalled());
    EXPECT_FALSE (lookalike->isInstalled());
}

TEST_F (InstallRoad, LeftoverDownloadFolderMakesTheNextOneNumbered)
{
    // A leftover "download" folder from an earlier run makes the next download folder numbered.
    getAppDataFolder().getChildFile ("download").createDirectory();
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0" });
    serve ("101", "1.0", zipReply ({ { "Bloom.dll", "x" } }));

    ASSERT_EQ (install (plugin, plugin->getBundles()[0]), "");

    // The download goes to download2/<id>.zip; afterwards only the leftover folder remains, the
    // install's own folder being removed.
    EXPECT_EQ (plugin->getBundles()[0]->getDownloadFile(), getAppDataFolder().getChildFile ("download2/101.zip"));
    EXPECT_EQ (downloadFolders(), juce::StringArray ({ "download" }));
}

TEST_F (InstallRoad, CancelledDownloadEndsAsAFailedDownload)
{
    const auto plugin = addAsset ("101", "plugin_effect", { "1.0" });
    auto stalled = zipReply ({ { "Bloom.dll", juce::String::repeatedString ("x", 4000) } });
    stalled.stallAfter = 10;
    serve ("101", "1.0", stalled);

    plugin->install (plugin->getBundles()[0]);
    // Waits until the download is stalled and has counted some bytes, so the cancel interrupts a
    // running transfer.
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1 && plugin->getDownloadedBytes() > 0; }));
    EXPECT_GE (plugin->getTotalBytes(), plugin->getDownloadedBytes());
    plugin->cancelDownload();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    // Released only after the install has ended, so the cancel, not the server, ends the download.
    server.releaseStalls();

    // A cancel ends as an ordinary download failure, with nothing installed and no download folder
    // left.
    EXPECT_EQ (recorder.lastMessage, "Failed to download bundle.");
    EXPECT_FALSE (plugin->getBundles()[0]->isInstalled());
    EXPECT_TRUE (downloadFolders().isEmpty());
}
