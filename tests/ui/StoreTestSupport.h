#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/PluginManager.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/catalogue/ZipFixtures.h"
#include "tests/support/FakeServer.h"
#include "tests/ui/UiTestSupport.h"

#include <memory>

namespace zentrova::test
{
constexpr const char* storeTarget7 = "resolume7_win64";
constexpr const char* storeTarget6 = "resolume6_win64";

/** One asset as the store's catalogue reply brings it. */
struct AssetRecipe
{
    juce::String id;
    /** Empty: "Asset " followed by the id. */
    juce::String name;
    juce::String type = "plugin_effect";
    int price = 499;
    juce::StringArray versions { "1.0" };
    juce::StringArray scopes { storeTarget7 };
    /** The lowest host version of every bundle; empty for none. */
    juce::String minimumHost;
    bool tryable = false;
    juce::String description = "A look for the night.";
    juce::String author = "Mira Volt";
    juce::StringArray tags;
    juce::String category;
    int sort = 0;
    juce::int64 createdAtSeconds = 0;
    juce::String thumbnail;
    juce::String sprite;
};

/** The store's JSON object for the asset; every bundle downloads from /bundles/<id>/<version> of
    the base URL. */
juce::var makeAssetJson (const AssetRecipe& recipe, const juce::String& baseUrl);

/** A catalogue reply over the assets. */
std::string makeCatalogueReply (const std::vector<AssetRecipe>& recipes, const juce::String& baseUrl);

/** A fake store with hosts in Documents (Arena 7.2.1 active, Arena 6 beside it), a process table of
    our own, the catalogue, the order manager and the look and feel. Each test starts with no
    install, no host running and no flash message. */
class StoreTest : public LookAndFeelTest
{
public:
    /** A small bundle archive of the asset, as the store serves it. */
    static FakeReply bundleArchive (const juce::String& id);

protected:
    static constexpr const char* token = "tok-store";
    static constexpr const char* catalogueRoute = "/v4/assets";
    static constexpr const char* ordersRoute = "/v1/user/orders";

    void SetUp() override;
    void TearDown() override;

    /** The asset in the catalogue, parsed from its JSON as a catalogue reply would. */
    std::shared_ptr<Plugin> addAsset (const AssetRecipe& recipe);
    /** Serves a small bundle archive for the asset's version. */
    void serveBundle (const juce::String& id, const juce::String& version, FakeReply reply);
    void serveBundle (const juce::String& id, const juce::String& version);
    /** Serves the bundle of version 1.0 but holds its second half back until releaseStalls(). */
    void serveStalledBundle (const juce::String& id);

    /** Makes a host with this major version active, or none for 0. */
    void activateHost (int majorVersion);

    /** A mouse event that happened on the origin, as the framework delivers it to the target (the
        origin itself, or a mouse listener of it). */
    static juce::MouseEvent mouseEventFor (juce::Component& target, juce::Component& origin);

    /** The flash message on show; empty when none is. */
    static juce::String flashText();
    static void clearFlashMessages();

    FakeServer server;
    std::shared_ptr<FakeProcessFinder> processes = std::make_shared<FakeProcessFinder>();
    std::shared_ptr<FakeSaveDialog> saveDialog = std::make_shared<FakeSaveDialog>();
    std::shared_ptr<FakeRevealer> revealer = std::make_shared<FakeRevealer>();
    std::unique_ptr<ApplicationManager> applications;
    PluginManager catalogue;
    OrderManager orders;
};
}
