/*
 * Tests for ApplicationManager: scanning host configs, restoring and storing the active host,
 * telling listeners, deciding which bundles may install, and installing footage and other kinds.
 * Each test runs between two calls to clearInstallState and gets its manager from makeManager, so
 * scan has run over whatever configs were written beforehand. Fake process finder, save dialog and
 * revealer stand in for the desktop, and tests read what the manager did from them and from the
 * shared Settings properties file.
 */
#include "catalogue/ApplicationManager.h"
#include "catalogue/Resolume.h"
#include "platform/SpecialFolders.h"
#include "service/Settings.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/catalogue/ZipFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using zentrova::test::clearInstallState;
using zentrova::test::FakeProcessFinder;
using zentrova::test::FakeRevealer;
using zentrova::test::FakeSaveDialog;
using zentrova::test::hostConfigXml;
using zentrova::test::makeTempFolder;
using zentrova::test::treeOf;
using zentrova::test::writeHostConfig;
using zentrova::test::writeZip;

namespace
{
class HostChanges final : public ApplicationManager::Listener
{
public:
    void activeApplicationChanged (std::shared_ptr<InstalledApplication> application) override
    {
        names.add (application != nullptr ? application->getName() : "<none>");
    }

    juce::StringArray names;
};

// The Settings singleton's properties file; tests write the stored host here before a scan and
// read back what the manager stored.
juce::PropertiesFile& settings()
{
    return *Settings::getInstance()->getProperties();
}

// The bundle list goes under the "bundels" key, the key the parser reads, with version 1.0 and one
// scope. id, type and scope are pasted into the JSON text unescaped, so they must not contain
// quotes.
std::shared_ptr<Plugin> makeAsset (const juce::String& id, const juce::String& type, const juce::String& scope)
{
    auto asset = std::make_shared<Plugin> (id);
    asset->parse (juce::JSON::parse ("{\"name\": \"Asset " + id + "\", \"slug\": \"asset-" + id + "\", \"type\": \"" + type
                                     + "\", \"bundels\": [{\"version\": \"1.0\", \"scopes\": [\"" + scope + "\"]}]}"));
    return asset;
}

// Install state is cleared both before and after each test, so a stored host or leftover files
// from one test never reach the next.
class ApplicationManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { clearInstallState(); }
    void TearDown() override { clearInstallState(); }

    // scan runs here, so configs written after this call are not seen by the manager.
    std::unique_ptr<ApplicationManager> makeManager()
    {
        auto manager = std::make_unique<ApplicationManager> (processes, dialog, revealer);
        manager->scan();
        return manager;
    }

    std::shared_ptr<FakeProcessFinder> processes = std::make_shared<FakeProcessFinder>();
    std::shared_ptr<FakeSaveDialog> dialog = std::make_shared<FakeSaveDialog>();
    std::shared_ptr<FakeRevealer> revealer = std::make_shared<FakeRevealer>();
};

juce::StringArray namesOf (const ApplicationManager::ApplicationList& applications)
{
    juce::StringArray names;
    for (const auto& application : applications)
        names.add (application->getName());
    return names;
}
}

TEST_F (ApplicationManagerTest, ScanReadsTheFourPlacesInOrderAndRestoresTheStoredHost)
{
    writeHostConfig ("Resolume Avenue", hostConfigXml (7));
    writeHostConfig ("Resolume Arena 6", hostConfigXml (6));
    // The XML is cut off, so this host cannot be read and gets no entry below.
    writeHostConfig ("Resolume Avenue 6", "<Preferences><versionInfo");
    writeHostConfig ("Resolume Arena", hostConfigXml (7));
    settings().setValue (Settings::activeApplicationKey, "arena");

    const auto manager = makeManager();

    // The list follows the manager's scan order, not the order the configs were written above.
    EXPECT_EQ (namesOf (manager->getApplications()), juce::StringArray ({ "arena6", "arena", "avenue" }));
    EXPECT_EQ (namesOf (manager->getApplications ("resolume6")), juce::StringArray ({ "arena6" }));
    EXPECT_EQ (namesOf (manager->getApplications ("resolume7")), juce::StringArray ({ "arena", "avenue" }));
    // An empty filter matches every application, the same as calling with no argument.
    EXPECT_EQ (namesOf (manager->getApplications ("")), juce::StringArray ({ "arena6", "arena", "avenue" }));
    EXPECT_EQ (manager->getActiveName(), "arena");
    EXPECT_EQ (manager->getActiveDeploymentTarget(), "resolume7_win64");
    EXPECT_EQ (manager->getActiveVersion(), Version ({ 7, 2, 1 }));
    EXPECT_EQ (manager->getApplication ("avenue"), manager->getApplications()[2]);
    // Lookup by name is case-sensitive: "Avenue" finds nothing although "avenue" exists.
    EXPECT_EQ (manager->getApplication ("Avenue"), nullptr);
    // Once built and scanned, the manager is the current provider and installer that other code
    // looks up.
    EXPECT_EQ (ActiveHostProvider::getCurrent(), manager.get());
    EXPECT_EQ (BundleInstaller::getCurrent(), manager.get());
}

// The stored name no longer matches any scanned host, so nothing becomes active and every active
// getter returns an empty value instead of failing.
TEST_F (ApplicationManagerTest, StoredHostThatIsGoneLeavesNoneActive)
{
    writeHostConfig ("Resolume Arena 6", hostConfigXml (6));
    settings().setValue (Settings::activeApplicationKey, "avenue6");

    const auto manager = makeManager();

    EXPECT_EQ (manager->getApplications().size(), 1);
    EXPECT_EQ (manager->getActiveApplication(), nullptr);
    EXPECT_EQ (manager->getActiveName(), "");
    EXPECT_EQ (manager->getActiveDeploymentTarget(), "");
    EXPECT_TRUE (manager->getActiveVersion().isEmpty());
}

TEST_F (ApplicationManagerTest, ActiveHostChangesAreStoredAndToldOnce)
{
    writeHostConfig ("Resolume Arena", hostConfigXml (7));
    const auto manager = makeManager();
    HostChanges changes;
    manager->addListener (&changes);
    const auto arena = manager->getApplication ("arena");

    manager->setActiveApplication (arena);
    EXPECT_EQ (settings().getValue (Settings::activeApplicationKey), "arena");

    // The stored value is overwritten by hand to prove that setting the already active host again
    // writes nothing.
    settings().setValue (Settings::activeApplicationKey, "untouched");
    manager->setActiveApplication (arena);
    EXPECT_EQ (settings().getValue (Settings::activeApplicationKey), "untouched");

    manager->setActiveApplication (nullptr);
    // Clearing the host stores an empty string rather than removing the key, since the "missing"
    // default is not returned.
    EXPECT_EQ (settings().getValue (Settings::activeApplicationKey, "missing"), "");
    // Exactly two notifications: the repeated set of arena sent none.
    EXPECT_EQ (changes.names, juce::StringArray ({ "arena", "<none>" }));
    manager->removeListener (&changes);
}

TEST_F (ApplicationManagerTest, PluginAndWireBundlesNeedAMatchingActiveHost)
{
    writeHostConfig ("Resolume Arena", hostConfigXml (7));
    const auto manager = makeManager();

    // Plugin and wire types need an active host whose deployment target matches the bundle's scope
    // (arena is resolume7_win64); a resolume6 scope or an empty scope never matches, while footage
    // and preset packs install with or without a host.
    struct Case { const char* type; const char* scope; bool withoutHost; bool withHost; };
    const Case cases[] = {
        { "plugin_effect", "resolume7_win64", false, true },
        { "wire_mixer", "resolume6_win64", false, false },
        { "plugin_source", "", false, false },
        { "footage", "resolume6_win64", true, true },
        { "preset_pack", "", true, true },
    };

    for (const auto& c : cases)
    {
        const auto asset = makeAsset ("1", c.type, c.scope);
        const auto bundle = asset->getBundles()[0];
        // The host is cleared first so the first check of each case is made without one.
        manager->setActiveApplication (nullptr);
        EXPECT_EQ (manager->canInstall (bundle), c.withoutHost) << c.type;
        manager->setActiveApplication (manager->getApplication ("arena"));
        EXPECT_EQ (manager->canInstall (bundle), c.withHost) << c.type;
    }
}

TEST_F (ApplicationManagerTest, HostInstallsNeedAnActiveHost)
{
    // No configs are written, so the scan finds no host and none can be active.
    const auto manager = makeManager();
    const auto plugin = makeAsset ("1", "plugin_effect", "resolume7_win64");
    const auto wire = makeAsset ("2", "wire_effect", "resolume7_win64");

    EXPECT_TRUE (manager->getApplications().isEmpty());
    // A null bundle is rejected before the host is checked.
    EXPECT_EQ (manager->install (nullptr), "Invalid bundle.");
    EXPECT_EQ (manager->install (plugin->getBundles()[0]), "Application not set.");
    EXPECT_EQ (manager->install (wire->getBundles()[0]), "Application not set.");
}

TEST_F (ApplicationManagerTest, FootageKeepsItsNameAndFolderWithTheZipExtension)
{
    const auto manager = makeManager();
    // The type is capitalised on purpose: footage is matched regardless of case.
    const auto asset = makeAsset ("3", "Footage", "");
    const auto bundle = asset->getBundles()[0];
    // The folder's own name also ends in .download, so the check below shows only the file's
    // extension is swapped.
    const auto folder = makeTempFolder ("footage").getChildFile ("packs.download");
    const auto download = folder.getChildFile ("neon-rain.download");
    download.create();
    download.replaceWithText ("zip bytes");
    bundle->setDownloadFile (download);

    EXPECT_EQ (manager->install (bundle), "");
    EXPECT_EQ (treeOf (folder), juce::StringArray ({ "neon-rain.zip" }));
    EXPECT_EQ (revealer->revealed, juce::Array<juce::File> ({ folder.getChildFile ("neon-rain.zip") }));
    // Footage is renamed and revealed but never marked installed.
    EXPECT_FALSE (bundle->isInstalled());
}

TEST_F (ApplicationManagerTest, FootageThatCannotBeRenamedSaysSo)
{
    const auto manager = makeManager();
    const auto asset = makeAsset ("3", "footage", "");
    const auto bundle = asset->getBundles()[0];
    const auto folder = makeTempFolder ("footage-blocked");
    folder.getChildFile ("neon-rain.zip/kept.txt").create();
    folder.getChildFile ("neon-rain.download").create();

    // A missing download is reported before any rename is tried.
    bundle->setDownloadFile (folder.getChildFile ("missing.download"));
    EXPECT_EQ (manager->install (bundle), "Failed to find download on disk.");

    bundle->setDownloadFile (folder.getChildFile ("neon-rain.download"));
    // A folder already named neon-rain.zip blocks the rename; its contents stay and nothing is
    // revealed.
    EXPECT_EQ (manager->install (bundle), "Failed to rename footage download.");
    EXPECT_TRUE (folder.getChildFile ("neon-rain.zip/kept.txt").existsAsFile());
    EXPECT_TRUE (revealer->revealed.isEmpty());
}

// Installs a preset pack, a kind that needs no host, through the save dialog. The members are
// initialised before SetUp runs, so bundle and download already exist when SetUp hands the
// download file to the bundle.
class OtherKinds : public ApplicationManagerTest
{
protected:
    void SetUp() override
    {
        ApplicationManagerTest::SetUp();
        manager = makeManager();
        bundle->setDownloadFile (download);
    }

    std::unique_ptr<ApplicationManager> manager;
    std::shared_ptr<Plugin> asset = makeAsset ("4", "preset_pack", "");
    std::shared_ptr<Bundle> bundle = asset->getBundles()[0];
    juce::File download = makeTempFolder ("download").getChildFile ("4.zip");
    juce::File saved = SpecialFolders::getDocumentsFolder().getChildFile ("Saved/Pack.dxv");
};

TEST_F (OtherKinds, GoWhereTheUserSavesThem)
{
    writeZip (download, { { "Pack.dxv", "pack" } });
    saved.getParentDirectory().createDirectory();
    dialog->answer = saved;

    ASSERT_EQ (manager->install (bundle), "");
    EXPECT_EQ (dialog->titles, juce::StringArray ({ "Tell us where you want to save: Asset 4" }));
    // On the first save the dialog proposes the zip entry's name inside Documents.
    EXPECT_EQ (dialog->initialFiles[0], SpecialFolders::getDocumentsFolder().getChildFile ("Pack.dxv"));
    EXPECT_EQ (saved.loadFileAsString(), "pack");
    EXPECT_EQ (bundle->getInstallPath(), saved);
    // The folder of the chosen file is remembered as the last location.
    EXPECT_EQ (settings().getValue (Settings::lastLocationKey), saved.getParentDirectory().getFullPathName());
    EXPECT_EQ (revealer->revealed, juce::Array<juce::File> ({ saved }));

    writeZip (download, { { "Pack.dxv", "pack 2" } });
    ASSERT_EQ (manager->install (bundle), "");
    // The second install proposes the file saved last time, and the new content replaces the old.
    EXPECT_EQ (dialog->initialFiles[1], saved);
    EXPECT_EQ (saved.loadFileAsString(), "pack 2");
}

TEST_F (OtherKinds, FailuresGiveTheirTexts)
{
    // An empty answer file stands for a cancelled dialog; syncFails runs the install while a
    // FailingSync object exists.
    struct Case { std::vector<zentrova::test::ZipEntryRecipe> entries; juce::File answer; const char* error; bool syncFails = false; };
    const Case cases[] = {
        { { { "Pack.dxv", "pack" } }, juce::File(), "Canceled by user." },
        { {}, saved, "Zip file doesn't contain any entries." },
        { { { "folder/", "" } }, saved, "Zip file doens't contain a valid entry." },
        { { { "../Pack.dxv", "pack" } }, saved, "Failed to uncompres zip file." },
        { { { "Pack.dxv", "/etc/passwd", true } }, saved, "Failed to uncompres zip file." },
        { { { "Pack.dxv", "pack" } }, saved.getChildFile ("no/such/folder/Pack.dxv"), "Failed to move file to it's new location." },
        { { { "Pack.dxv", "pack" } }, saved, "Failed to move file to it's new location.", true },
    };
    saved.getParentDirectory().createDirectory();

    for (const auto& c : cases)
    {
        // The download folder is wiped and recreated so no zip from the previous case remains.
        download.getParentDirectory().deleteRecursively();
        download.getParentDirectory().createDirectory();
        writeZip (download, c.entries);
        dialog->answer = c.answer;
        // The optional keeps FailingSync alive only until the end of this loop pass, so it covers
        // just this case's install.
        std::optional<zentrova::test::FailingSync> failing;

        if (c.syncFails)
            failing.emplace();

        EXPECT_EQ (manager->install (bundle), c.error);
        // On every failure nothing is installed, saved or revealed.
        EXPECT_FALSE (bundle->isInstalled());
        EXPECT_FALSE (saved.exists());
        EXPECT_TRUE (revealer->revealed.isEmpty());
    }
}
