#include "catalogue/InstallFolders.h"
#include "catalogue/Plugin.h"
#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using zentrova::test::clearInstallState;
using zentrova::test::InstallRecorder;
using zentrova::test::makeTempFolder;

namespace
{
class Uninstall : public ::testing::Test
{
protected:
    void SetUp() override { clearInstallState(); }
    void TearDown() override { clearInstallState(); }

    std::shared_ptr<Plugin> makeAsset (const juce::String& type)
    {
        auto asset = std::make_shared<Plugin> ("101");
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

    InstallRecorder recorder;
};
}

TEST_F (Uninstall, RefusalsChangeNothing)
{
    const auto asset = makeAsset ("plugin_effect");
    const auto stranger = std::make_shared<Plugin> ("999");
    const auto foreign = stranger->getOrCreateBundle ("resolume7_win64", { 2, 0 });
    auto orphan = std::make_shared<Plugin> ("998")->getOrCreateBundle ("resolume7_win64", { 1, 0 });

    EXPECT_EQ (asset->uninstall (nullptr), "Bundle not found.");
    EXPECT_EQ (asset->uninstall (foreign), "Bundle not for this plugin.");
    EXPECT_EQ (asset->uninstall (asset->getBundles()[0]), "Bundle not installed.");
    EXPECT_EQ (orphan->uninstall(), "Plugin not found.");
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (Uninstall, DeletesOnlyWhatLiesInOurOwnFolders)
{
    const auto data = getAppDataFolder();
    const auto outside = makeTempFolder ("user-files");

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
        recorder.events.clear();

        EXPECT_EQ (asset->uninstall (bundle), "") << c.type;
        EXPECT_FALSE (bundle->isInstalled());
        EXPECT_EQ (recorder.events.joinIntoString (" | "), "changed 101 | uninstalled 101 resolume7_win64 1.0") << c.type;

        if (c.removed != juce::File())
            EXPECT_FALSE (c.removed.exists()) << c.path.getFullPathName();

        if (c.kept != juce::File())
            EXPECT_TRUE (c.kept.existsAsFile()) << c.path.getFullPathName();

        asset->removeListener (&recorder);
    }

    EXPECT_TRUE (data.isDirectory());
    EXPECT_TRUE (getWirePatchFolder().isDirectory());
}
