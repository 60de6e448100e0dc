/*
 * Tests how uninstalling a plugin's bundle decides which files and folders to delete. Each test
 * builds assets through the fixture, places files or unpacks a download into the scope folder, and
 * installs or sets an install path. It then uninstalls and compares the listener events and the
 * surviving folder tree. Placement records decide ownership when two assets share a folder. The
 * fixture wipes install state before and after each test, so records from one test never reach the
 * next.
 */
#include "catalogue/InstallFolders.h"
#include "catalogue/PlacementRecord.h"
#include "catalogue/Plugin.h"
#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using zentrova::test::clearInstallState;
using zentrova::test::InstallRecorder;
using zentrova::test::makeTempFolder;
using zentrova::test::treeOf;

namespace
{
// Clearing in both SetUp and TearDown keeps placement records and folders from one test out of the
// next, even if a test fails halfway.
class Uninstall : public ::testing::Test
{
protected:
    void SetUp() override { clearInstallState(); }
    void TearDown() override { clearInstallState(); }

    // Yields an asset with a single bundle, version 1.0, for scope resolume7_win64, with the
    // recorder attached. The default id 101 is what the expected event strings such as "changed
    // 101" rely on.
    std::shared_ptr<Plugin> makeAsset (const juce::String& type, const juce::String& id = "101")
    {
        auto asset = std::make_shared<Plugin> (id);
        asset->parse (juce::JSON::parse ("{\"type\": \"" + type + "\", \"bundels\": [{\"version\": \"1.0\", \"scopes\": [\"resolume7_win64\"]}]}"));
        asset->addListener (&recorder);
        return asset;
    }

    /** A file with content at the path, and the path itself. */
    static juce::File placeFile (const juce::File& path)
    {
        path.create();
        path.replaceWithText ("content");
        return path;
    }

    /** An unpacked download holding the files, relative to it; returns its top-level folder. */
    static juce::File unpacked (const juce::StringArray& files)
    {
        // Every file is created with content under a fresh temp folder. Only the first entry's
        // leading segment picks the returned folder: {"GlowFx/Bloom.dll", ...} yields
        // download/GlowFx. So all entries are expected to share that segment.
        const auto download = makeTempFolder ("download");

        for (const auto& file : files)
            placeFile (download.getChildFile (file));

        return download.getChildFile (files[0].upToFirstOccurrenceOf ("/", false, false));
    }

    static juce::File scopeFolder()
    {
        // Created on each call so that installFrom has a target and treeOf can list it, even
        // before anything is installed.
        const auto folder = getPluginFolder ("resolume7_win64");
        folder.createDirectory();
        return folder;
    }

    InstallRecorder recorder;
};
}

TEST_F (Uninstall, RefusalsChangeNothing)
{
    // Each call is refused before anything changes, and the empty recorder proves no event fired.
    // The orphan's owning Plugin is a temporary destroyed at the end of its statement, so
    // uninstalling through the bundle reports "Plugin not found."
    const auto asset = makeAsset ("plugin_effect");
    const auto stranger = std::make_shared<Plugin> ("999");
    const auto foreign = stranger->getOrCreateBundle ("resolume7_win64", { 2, 0 });
    auto orphan = std::make_shared<Plugin> ("998")->getOrCreateBundle ("resolume7_win64", { 1, 0 });

    EXPECT_EQ (asset->uninstall (nullptr), "Bundle not found.");
    EXPECT_EQ (asset->uninstall (foreign), "Bundle not for this plugin.");
    // The asset's own bundle never had an install path set, so it is refused as not installed.
    EXPECT_EQ (asset->uninstall (asset->getBundles()[0]), "Bundle not installed.");
    EXPECT_EQ (orphan->uninstall(), "Plugin not found.");
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (Uninstall, DeletesOnlyWhatLiesInOurOwnFolders)
{
    const auto data = getAppDataFolder();
    const auto outside = makeTempFolder ("user-files");

    // path is where the file is placed and recorded as the install path. removed must be gone
    // afterwards and kept must still exist, and a default File skips that check. The third case
    // starts inside the app data folder but climbs out with "..", so a plain prefix test on the
    // text would wrongly delete it. A wire patch loses its whole id folder. A preset_pack inside
    // our folder is still kept, so type matters as well as place.
    struct Case { const char* type; juce::File path; juce::File removed; juce::File kept; };
    const Case cases[] = {
        { "plugin_effect", data.getChildFile ("resolume7_win64/Bloom/Bloom.dll"), data.getChildFile ("resolume7_win64/Bloom/Bloom.dll"), {} },
        { "plugin_effect", outside.getChildFile ("Mine.dll"), {}, outside.getChildFile ("Mine.dll") },
        { "plugin_effect", juce::File (data.getFullPathName() + "/resolume7_win64/../../../"
                                       + outside.getRelativePathFrom (zentrova::test::getTestHome()) + "/Mine.dll"),
          {}, outside.getChildFile ("Mine.dll") },
        { "wire_effect", getWirePatchFolder().getChildFile ("101/Garden.wire"), getWirePatchFolder().getChildFile ("101"), {} },
        { "wire_effect", outside.getChildFile ("Garden.wire"), {}, outside.getChildFile ("Garden.wire") },
        { "footage", outside.getChildFile ("pack.zip"), {}, outside.getChildFile ("pack.zip") },
        { "preset_pack", data.getChildFile ("resolume7_win64/Presets.pack"), {}, data.getChildFile ("resolume7_win64/Presets.pack") },
    };

    for (const auto& c : cases)
    {
        const auto asset = makeAsset (c.type);
        const auto bundle = asset->getBundles()[0];
        placeFile (c.path);
        bundle->setInstallPath (c.path);
        // Only the events of this uninstall are compared. They are the same whether the file was
        // deleted or kept.
        recorder.events.clear();

        EXPECT_EQ (asset->uninstall (bundle), "") << c.type;
        EXPECT_FALSE (bundle->isInstalled());
        EXPECT_EQ (recorder.events.joinIntoString (" | "), "changed 101 | uninstalled 101 resolume7_win64 1.0") << c.type;

        if (c.removed != juce::File())
            EXPECT_FALSE (c.removed.exists()) << c.path.getFullPathName();

        if (c.kept != juce::File())
            EXPECT_TRUE (c.kept.existsAsFile()) << c.path.getFullPathName();

        // Detaches the recorder before this case's asset goes out of scope, so the next case
        // starts with one listener on one asset.
        asset->removeListener (&recorder);
    }

    // Removing files must never take the shared root folders with them.
    EXPECT_TRUE (data.isDirectory());
    EXPECT_TRUE (getWirePatchFolder().isDirectory());
}

TEST_F (Uninstall, AssetsWhoseIdsCannotNameAFileKeepEachOthersFilesInASharedFolder)
{
    // One id holds a slash and the other is 300 characters long. Both install into the same GlowFx
    // folder, and each pass uninstalls the other one first.
    const juce::String ids[] = { "studio/glow", juce::String::repeatedString ("g", 300) };
    const juce::StringArray files[] = { { "GlowFx/Studio.dll", "GlowFx/presets/studio.xml" },
                                        { "GlowFx/Long.dll", "GlowFx/presets/long.xml" } };

    for (int removed = 0; removed < 2; ++removed)
    {
        clearInstallState();
        std::shared_ptr<Plugin> assets[2];

        for (int i = 0; i < 2; ++i)
        {
            assets[i] = makeAsset ("plugin_effect", ids[i]);
            ASSERT_EQ (assets[i]->getBundles()[0]->installFrom (unpacked (files[i]), scopeFolder()), "") << i;
        }

        // removed 0 gives kept 1, and removed 1 gives kept 0.
        const auto kept = 1 - removed;
        EXPECT_EQ (assets[removed]->uninstall (assets[removed]->getBundles()[0]), "");

        auto expected = files[kept];
        // The shared folders stay because the kept asset still has files in them. The list is
        // sorted case-sensitively so the comparison is exact.
        expected.addArray ({ "GlowFx", "GlowFx/presets" });
        expected.sort (false);
        EXPECT_EQ (treeOf (scopeFolder()), expected) << "uninstalled " << ids[removed].substring (0, 20);

        EXPECT_EQ (assets[kept]->uninstall (assets[kept]->getBundles()[0]), "");
        // Once the last owner is gone, the shared folders go too and the scope folder is empty.
        EXPECT_TRUE (treeOf (scopeFolder()).isEmpty());
    }
}

TEST_F (Uninstall, WithoutARecordOnlyWhatNoOtherRecordListsGoesAndSharedFoldersStay)
{
    // An install made before every id had a record: its files lie beside another asset's.
    const auto other = makeAsset ("plugin_effect", "102");
    // The other asset installs with a record, while the unrecorded one only gets files placed and
    // a path. Uninstalling the latter must spare Rain.dll, its presets and the shared GlowFx
    // folder, but may drop Studio.dll and studio-only.
    ASSERT_EQ (other->getBundles()[0]->installFrom (unpacked ({ "GlowFx/Rain.dll", "GlowFx/presets/rain.xml" }), scopeFolder()), "");
    const auto unrecorded = makeAsset ("plugin_effect", "studio/glow");
    placeFile (scopeFolder().getChildFile ("GlowFx/Studio.dll"));
    placeFile (scopeFolder().getChildFile ("GlowFx/studio-only/a.xml"));
    unrecorded->getBundles()[0]->setInstallPath (scopeFolder().getChildFile ("GlowFx"));

    EXPECT_EQ (unrecorded->uninstall (unrecorded->getBundles()[0]), "");

    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "GlowFx", "GlowFx/Rain.dll", "GlowFx/presets", "GlowFx/presets/rain.xml" }));
}

TEST_F (Uninstall, RecordsWrittenByEarlierVersionsStillCount)
{
    const auto placed = scopeFolder().getChildFile ("GlowFx");
    const auto asset = makeAsset ("plugin_effect", "101");
    const auto bundle = asset->getBundles()[0];
    const auto other = makeAsset ("plugin_effect", "102");
    ASSERT_EQ (other->getBundles()[0]->installFrom (unpacked ({ "GlowFx/Rain.dll" }), scopeFolder()), "");
    placeFile (placed.getChildFile ("Bloom.dll"));
    placeFile (placed.getChildFile ("notes.txt"));
    bundle->setInstallPath (placed);

    // Earlier versions named a record by a hash of the folder and the owner itself, and listed the
    // files below the folder's path.
    const auto earlierName = juce::String::toHexString (placed.getFullPathName().hashCode64()).paddedLeft ('0', 16)
                             + "-" + bundle->getPlacementOwner() + ".txt";
    const auto earlier = getAppDataFolder().getChildFile (PlacementRecord::folderName).getChildFile (earlierName);
    // The record's first line is the folder's full path, and the lines after it are files relative
    // to it. exists must find the record under the earlier name.
    ASSERT_TRUE (earlier.replaceWithText (placed.getFullPathName() + "\nBloom.dll"));
    ASSERT_TRUE (PlacementRecord::exists (placed, bundle->getPlacementOwner()));

    EXPECT_EQ (asset->uninstall (bundle), "");

    // Bloom.dll was listed and goes, notes.txt was not listed and stays, and the earlier record
    // file is deleted.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "GlowFx", "GlowFx/Rain.dll", "GlowFx/notes.txt" }));
    EXPECT_FALSE (earlier.exists());
}

TEST_F (Uninstall, AnInstallThatCannotBeRecordedFailsAndTakesBackOnlyItsFiles)
{
    placeFile (scopeFolder().getChildFile ("GlowFx/notes.txt"));
    // A plain file at the records folder's path stops that folder from being created, so the
    // placement cannot be recorded.
    placeFile (getAppDataFolder().getChildFile (PlacementRecord::folderName));
    const auto asset = makeAsset ("plugin_effect", "101");
    const auto bundle = asset->getBundles()[0];

    EXPECT_EQ (bundle->installFrom (unpacked ({ "GlowFx/Bloom.dll", "GlowFx/presets/a.xml" }), scopeFolder()), "failed to move bundle");

    EXPECT_FALSE (bundle->isInstalled());
    // Only the files this install brought are taken back. The notes.txt that was already there
    // stays, and so does its folder.
    EXPECT_EQ (treeOf (scopeFolder()), juce::StringArray ({ "GlowFx", "GlowFx/notes.txt" }));
}
