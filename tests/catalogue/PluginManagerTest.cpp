/*
 * Drives PluginManager against a FakeServer whose address is passed in through ZENTROVA_API_URL,
 * while a Recorder listener turns every notification into a line of text. Fetches are
 * asynchronous, so the tests call fetchPlugins, fetchPlugin or fetchRelated and then wait for the
 * recorder's load counter or event lists to change before checking the catalogue. They cover how
 * the store reply becomes assets and bundles, that a repeated or failed reply keeps the same
 * Plugin objects, that only one catalogue request runs at a time, that a late related answer is
 * dropped, and that shared assets outlive their manager.
 */
#include "catalogue/PluginManager.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

namespace
{
// Catalogue endpoint; each test that loads the catalogue registers its reply on this path.
constexpr const char* cataloguePath = "/v4/assets";
// Include list every catalogue request must send, also passed to single-asset fetches.
constexpr const char* include = "tags,bundles,bundles.scopes,author";

std::string fixture (const char* name)
{
    // ZENTROVA_TEST_DATA_DIR is the build's test data folder; fixtures are read from it by file
    // name.
    return juce::File (ZENTROVA_TEST_DATA_DIR).getChildFile (name).loadFileAsString().toStdString();
}

/** Writes every manager notification as one line, so a test can compare sequences. */
class Recorder final : public PluginManager::Listener
{
public:
    void catalogueRequestStarted() override { events.add ("started"); }
    // loads counts every catalogueLoaded call, whether it succeeded or not, and is the value
    // loadCatalogue waits on.
    void catalogueLoaded (bool ok) override
    {
        events.add (ok ? "loaded ok" : "loaded failed");
        ++loads;
    }
    void assetAdded (std::shared_ptr<Plugin> asset) override { events.add ("added " + asset->getId()); }
    void assetsAdded (juce::Array<std::shared_ptr<Plugin>> assets) override
    {
        juce::StringArray ids;
        for (const auto& asset : assets)
            ids.add (asset->getId());
        // Ids are joined in the order the manager announced them, for example all added
        // 101,102,103,104.
        events.add ("all added " + ids.joinIntoString (","));
    }
    void assetChanged (std::shared_ptr<Plugin> asset) override { events.add ("changed " + asset->getId()); }
    void installFinished (std::shared_ptr<Plugin> asset, Bundle*, juce::String message) override
    {
        events.add ("install " + asset->getId() + " " + message);
    }
    void assetUninstalled (std::shared_ptr<Plugin> asset, Bundle*) override { events.add ("uninstalled " + asset->getId()); }
    void relatedAssetsLoaded (juce::StringArray ids) override
    {
        // Kept apart from events so a test can wait for exactly one related answer; an empty id
        // list shows as an empty line.
        related.add (ids.joinIntoString (","));
    }

    // Counts events that start with prefix; "added " with its trailing space does not match "all
    // added".
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.startsWith (prefix) ? 1 : 0;
        return n;
    }

    juce::StringArray events;
    juce::StringArray related;
    int loads = 0;
};

class CatalogueManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable must be set before reloadFromEnvironment, so that the manager's requests go
        // to this test's server.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        manager.addListener (&recorder);
    }

    // Removes the recorder before the members are destroyed; recorder is declared after manager
    // and is destroyed first.
    void TearDown() override { manager.removeListener (&recorder); }

    void loadCatalogue()
    {
        // Waiting for the counter to pass its old value, not to reach a fixed one, lets a test
        // call this several times in a row.
        const auto before = recorder.loads;
        manager.fetchPlugins();
        ASSERT_TRUE (waitUntil ([&] { return recorder.loads > before; }));
    }

    void serveCatalogue (FakeReply reply) { server.on ("GET", cataloguePath, std::move (reply)); }

    FakeServer server;
    PluginManager manager;
    Recorder recorder;
};

juce::StringArray idsOf (const juce::Array<std::shared_ptr<Plugin>>& plugins)
{
    juce::StringArray ids;
    for (const auto& plugin : plugins)
        ids.add (plugin->getId());
    return ids;
}
}

TEST_F (CatalogueManager, StoreReplyParsesIntoAssetsAndBundles)
{
    serveCatalogue (FakeReply::json (fixture ("catalogue.json")));
    loadCatalogue();

    ASSERT_EQ (idsOf (manager.getPlugins()), juce::StringArray ({ "101", "102", "103", "104" }));
    EXPECT_TRUE (manager.hasAssets());
    EXPECT_FALSE (manager.isLoading());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    // Each catalogue request must ask for the related data and a page of 2000 entries.
    EXPECT_EQ (requests[0].queryValue ("include"), include);
    EXPECT_EQ (requests[0].queryValue ("page[size]"), "2000");

    const auto kaleido = manager.findPlugin ("101");
    EXPECT_EQ (kaleido->getName(), "Kaleido Bloom");
    EXPECT_EQ (kaleido->getAuthorName(), "Vela Studio");
    EXPECT_EQ (kaleido->getTags(), juce::StringArray ({ "kaleidoscope", "bloom" }));
    EXPECT_EQ (kaleido->getSort(), 12);
    EXPECT_EQ (kaleido->getPriceText(), juce::String::charToString (0x20ac) + " 19.99");
    EXPECT_EQ (kaleido->getCreatedAt(), 1600000000000LL);
    EXPECT_TRUE (kaleido->isTryable());
    ASSERT_EQ (kaleido->getBundles().size(), 3);
    EXPECT_EQ (kaleido->getBundles()[0]->getScope(), "resolume6_win64");
    EXPECT_EQ (kaleido->getBundles()[1]->getScope(), "resolume7_win64");
    EXPECT_EQ (kaleido->getBundles()[1]->getVersion(), Version ({ 2, 1 }));
    EXPECT_EQ (kaleido->getBundles()[2]->getVersion(), Version ({ 1, 0 }));
    EXPECT_FALSE (kaleido->getBundles()[2]->hasMinimumHostVersion());
    EXPECT_EQ (kaleido->getHosts(), juce::StringArray ({ "Resolume 6", "Resolume 7.1.0" }));

    const auto garden = manager.findPlugin ("102");
    EXPECT_TRUE (garden->isWire());
    EXPECT_EQ (garden->getPriceText(), "FREE");
    EXPECT_EQ (garden->getAuthorName(), "");
    ASSERT_EQ (garden->getBundles().size(), 1);
    EXPECT_EQ (garden->getBundles()[0]->getVersion(), Version ({ 1, 2 }));

    const auto rain = manager.findPluginBySlug ("neon-rain");
    ASSERT_NE (rain, nullptr);
    EXPECT_EQ (rain->getId(), "103");
    EXPECT_EQ (rain->getName(), "42");
    EXPECT_TRUE (rain->isFootage());
    EXPECT_EQ (rain->getPrice(), 500);
    EXPECT_TRUE (rain->getTags().isEmpty());
    EXPECT_TRUE (rain->getThumbnail().isEmpty());
    EXPECT_TRUE (rain->getBundles().isEmpty());

    const auto prism = manager.findPluginByName ("Crossfade Prism");
    ASSERT_NE (prism, nullptr);
    EXPECT_FALSE (prism->isPluginOrWire());
    EXPECT_FALSE (prism->isFootage());
    ASSERT_EQ (prism->getBundles().size(), 1);
    // toString(false) leaves out query parameters, so only the download address is compared.
    EXPECT_EQ (prism->getBundles()[0]->getUrl().toString (false), "https://cdn.example/104/1.0.0.zip");

    // Lookup by id is exact, so 10 matches nothing, and lookup by name is case-sensitive.
    EXPECT_EQ (manager.findPlugin ("10"), nullptr);
    EXPECT_EQ (manager.findPluginByName ("kaleido bloom"), nullptr);
}

TEST_F (CatalogueManager, FirstReplyAnnouncesNewAssetsAndAnIdenticalSecondOnlyChanges)
{
    serveCatalogue (FakeReply::json (fixture ("catalogue.json")));
    loadCatalogue();

    EXPECT_EQ (recorder.events.indexOf ("started"), 0);
    EXPECT_EQ (recorder.count ("added "), 4);
    // Change events may come more than once per asset on the first load, so only a lower bound is
    // checked.
    EXPECT_GE (recorder.count ("changed "), 4);
    EXPECT_EQ (recorder.events[recorder.events.size() - 2], "all added 101,102,103,104");
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "loaded ok");

    const auto before = manager.getPlugins();
    const auto bundle = before[0]->getBundles()[1];
    bundle->setInstallPath (juce::File ("/opt/installed/kaleido"));
    recorder.events.clear();
    loadCatalogue();

    EXPECT_EQ (recorder.count ("added "), 0);
    EXPECT_EQ (recorder.count ("all added"), 0);
    EXPECT_EQ (recorder.count ("changed "), 4);
    // The same Plugin and Bundle objects are kept and updated in place, so the install path set
    // before the reload survives it.
    EXPECT_EQ (manager.getPlugins(), before);
    EXPECT_EQ (before[0]->getBundles()[1], bundle);
    EXPECT_TRUE (bundle->isInstalled());
}

TEST_F (CatalogueManager, FailedRepliesChangeNothingAndReportFailure)
{
    serveCatalogue (FakeReply::json (fixture ("catalogue.json")));
    loadCatalogue();
    const auto plugins = manager.getPlugins();

    // Each kind of failure: an error status with a valid body, truncated JSON, an empty body, a
    // reply with only errors, and an HTML page; none may touch the catalogue.
    const FakeReply failures[] = {
        FakeReply::json (R"({"data": [{"id": "101", "name": "changed"}, {"id": "900"}]})", 500),
        FakeReply::json (R"({"data": [{"id": "101", "name": "changed"}, {"id": "900"})"),
        FakeReply::json (""),
        FakeReply::json (R"({"errors": [{"id": "900"}]})"),
        FakeReply::text ("<html>maintenance</html>", "text/html", 503),
    };

    for (const auto& failure : failures)
    {
        serveCatalogue (failure);
        recorder.events.clear();
        loadCatalogue();

        // Only the start and a failed load are reported, with no added or changed events.
        EXPECT_EQ (recorder.events, juce::StringArray ({ "started", "loaded failed" })) << failure.body;
        EXPECT_EQ (manager.getPlugins(), plugins);
        EXPECT_EQ (manager.findPlugin ("101")->getName(), "Kaleido Bloom");
    }
}

TEST_F (CatalogueManager, FailedFirstReplyLeavesNoAssetsAndMayBeRetried)
{
    serveCatalogue (FakeReply::json ("{}", 500));
    loadCatalogue();
    EXPECT_FALSE (manager.hasAssets());
    EXPECT_TRUE (manager.getPlugins().isEmpty());

    // An empty data array is a success, yet hasAssets stays false; only a reply with at least one
    // asset sets it.
    serveCatalogue (FakeReply::json (R"({"data": []})"));
    loadCatalogue();
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "loaded ok");
    EXPECT_FALSE (manager.hasAssets());

    serveCatalogue (FakeReply::json (R"({"data": [{"id": "7"}]})"));
    loadCatalogue();
    EXPECT_TRUE (manager.hasAssets());
}

TEST_F (CatalogueManager, AssetsKnownBeforeTheCatalogueKeepTheirPlaceAndCountAsLoaded)
{
    // getOrCreatePlugin returns the asset and whether this call created it; a second call finds
    // the existing one.
    const auto [known, created] = manager.getOrCreatePlugin ("102");
    EXPECT_TRUE (created);
    EXPECT_FALSE (manager.getOrCreatePlugin ("102").second);

    serveCatalogue (FakeReply::json (R"({"data": [{"id": "102", "name": "Noise Garden"}]})"));
    recorder.events.clear();
    loadCatalogue();

    EXPECT_EQ (manager.getPlugins().size(), 1);
    EXPECT_EQ (known->getName(), "Noise Garden");
    // An asset created before the catalogue arrives is not announced as added, yet its presence in
    // the reply makes hasAssets true.
    EXPECT_EQ (recorder.count ("all added"), 0);
    EXPECT_TRUE (manager.hasAssets());

    serveCatalogue (FakeReply::json (fixture ("catalogue.json")));
    loadCatalogue();
    // The known asset keeps first place and new ones follow in reply order; the all added event
    // lists only the three new ids.
    EXPECT_EQ (idsOf (manager.getPlugins()), juce::StringArray ({ "102", "101", "103", "104" }));
    EXPECT_EQ (recorder.events[recorder.events.size() - 2], "all added 101,103,104");
}

TEST_F (CatalogueManager, OneCatalogueRequestAtATime)
{
    serveCatalogue (FakeReply::json (R"({"data": [{"id": "1"}]})"));

    // Starts another fetch from inside catalogueLoaded and notes whether the manager still reports
    // loading at that moment.
    struct Reentrant final : PluginManager::Listener
    {
        explicit Reentrant (PluginManager& m) : manager (m) {}
        void catalogueLoaded (bool) override
        {
            loadingDuringNotification = manager.isLoading();
            manager.fetchPlugins();
        }
        PluginManager& manager;
        bool loadingDuringNotification = false;
    } reentrant (manager);

    manager.addListener (&reentrant);
    // The second call finds a request running and is ignored, as is the nested one from Reentrant,
    // so the server sees a single request.
    manager.fetchPlugins();
    manager.fetchPlugins();
    EXPECT_TRUE (manager.isLoading());
    ASSERT_TRUE (waitUntil ([&] { return recorder.loads == 1; }));
    manager.removeListener (&reentrant);

    EXPECT_TRUE (reentrant.loadingDuringNotification);
    EXPECT_FALSE (manager.isLoading());
    EXPECT_EQ (recorder.count ("started"), 1);
    EXPECT_EQ (server.requestCount(), 1u);
}

TEST_F (CatalogueManager, SingleAssetRepliesUpdateTheNamedAsset)
{
    serveCatalogue (FakeReply::json (fixture ("catalogue.json")));
    loadCatalogue();
    server.on ("GET", "/v1/user/assets/101",
               FakeReply::json (R"({"id": "101", "name": "Kaleido Bloom 2", "bundels": [
                                   {"version": "2.2", "scopes": ["resolume7_win64"]}]})"));
    server.on ("GET", "/v1/user/assets/555", FakeReply::json (R"({"id": "555", "name": "Fresh"})"));

    recorder.events.clear();
    // Both single-asset fetches run asynchronously; the wait covers the update of a known asset
    // and the creation of an unknown one.
    manager.fetchPlugin ("101", include);
    manager.fetchPlugin ("555", include);
    ASSERT_TRUE (waitUntil ([&] { return recorder.events.contains ("changed 555")
                                         && manager.findPlugin ("101")->getName() == "Kaleido Bloom 2"; }));

    EXPECT_EQ (manager.findPlugin ("101")->getBundles().size(), 4);
    EXPECT_EQ (manager.findPlugin ("102")->getName(), "Noise Garden");
    EXPECT_EQ (manager.findPlugin ("555")->getName(), "Fresh");
    // Only 555 is new, and single-asset replies never send the all added event.
    EXPECT_EQ (recorder.count ("added "), 1);
    EXPECT_EQ (recorder.count ("all added"), 0);

    for (const auto& request : server.requests())
    {
        if (request.path == "/v1/user/assets/101")
        {
            EXPECT_EQ (request.queryValue ("include"), include);
        }
    }
}

TEST_F (CatalogueManager, RelatedRepliesGiveIdsAndFailuresGiveNone)
{
    const auto asset = manager.getOrCreatePlugin ("101").first;
    struct Case { FakeReply reply; const char* ids; };
    const Case cases[] = {
        { FakeReply::json (R"({"data": [{"id": "7"}, {"id": 8}, {"name": "x"}]})"), "7,8," },
        { FakeReply::json (R"({"data": {"id": "7"}})"), "" },
        { FakeReply::json (R"({"data": [{"id": "7"}]})", 404), "" },
        { FakeReply::json ("not json"), "" },
    };

    for (const auto& c : cases)
    {
        server.on ("GET", "/v1/assets/101/related", c.reply);
        recorder.related.clear();
        manager.fetchRelated (asset);
        // Each case waits for exactly one relatedAssetsLoaded call, so failures must still notify.
        ASSERT_TRUE (waitUntil ([&] { return recorder.related.size() == 1; }));
        EXPECT_EQ (recorder.related[0], c.ids) << c.reply.body;
    }

    const auto request = server.requests().back();
    // Related requests ask for a page of three entries.
    EXPECT_EQ (request.queryValue ("page[size]"), "3");
}

TEST_F (CatalogueManager, LateRelatedAnswerForAnotherAssetIsDropped)
{
    const auto first = manager.getOrCreatePlugin ("A").first;
    const auto second = manager.getOrCreatePlugin ("B").first;
    auto slow = FakeReply::json (R"({"data": [{"id": "from-A"}]})");
    // stallAfter makes the server hold A's reply partway, so B's request is made while A's is
    // still open.
    slow.stallAfter = 4;
    server.on ("GET", "/v1/assets/A/related", slow);
    server.on ("GET", "/v1/assets/B/related", FakeReply::json (R"({"data": [{"id": "from-B"}]})"));

    manager.fetchRelated (first);
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    manager.fetchRelated (second);
    ASSERT_TRUE (waitUntil ([&] { return recorder.related.size() == 1; }));
    server.releaseStalls();

    // The catalogue answer comes after the cancelled one has been dealt with on the same loop.
    serveCatalogue (FakeReply::json (R"({"data": []})"));
    ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));
    loadCatalogue();

    // A's answer came after B's was asked for, so only B's ids may be reported.
    EXPECT_EQ (recorder.related, juce::StringArray ({ "from-B" }));
}

TEST_F (CatalogueManager, AssetNotificationsAreRelayedWithTheSharedAsset)
{
    const auto asset = manager.getOrCreatePlugin ("101").first;
    const auto bundle = asset->getOrCreateBundle ("resolume7_win64", { 1 });
    recorder.events.clear();

    // setOwned on an asset the manager holds comes out as changed 101.
    asset->setOwned (true);
    manager.installFinished (asset.get(), bundle.get(), "Already installed.");
    manager.pluginUninstalled (asset.get(), bundle.get());
    // installStarted adds no line to the expected events below.
    manager.installStarted (asset.get(), bundle.get());

    EXPECT_EQ (recorder.events, juce::StringArray ({ "changed 101", "install 101 Already installed.", "uninstalled 101" }));

    Plugin stranger ("101x");
    // A Plugin the manager did not create, even one with a similar id, is not relayed.
    manager.pluginChanged (&stranger);
    EXPECT_EQ (recorder.events.size(), 3);
}

TEST_F (CatalogueManager, RandomTagsNeedMoreThanFiveAssets)
{
    // Five assets, each tagged a and b, are not enough for random tags.
    for (int i = 0; i < 5; ++i)
        manager.getOrCreatePlugin (juce::String (i)).first->parse (juce::JSON::parse (R"({"tags": ["a", "b"]})"));

    EXPECT_TRUE (manager.getRandomTags().isEmpty());

    manager.getOrCreatePlugin ("untagged");
    // With a sixth asset, even an untagged one, tags appear, but only two distinct ones exist to
    // draw from.
    EXPECT_LE (manager.getRandomTags().size(), 2);

    for (int i = 0; i < 20; ++i)
    {
        // Repeated draws stay within five tags and only return tags the assets carry.
        const auto tags = manager.getRandomTags();
        EXPECT_LE (tags.size(), 5);

        for (const auto& tag : tags)
            EXPECT_TRUE (tag == "a" || tag == "b") << tag;
    }
}

TEST (CatalogueManagerTags, SixUntaggedAssetsGiveNoTags)
{
    PluginManager manager;
    for (int i = 0; i < 6; ++i)
        manager.getOrCreatePlugin (juce::String (i));

    // Six assets but no tags give an empty list.
    EXPECT_TRUE (manager.getRandomTags().isEmpty());
}

TEST (CatalogueManagerLifetime, ManagerGoneWhileRequestsRunAndAssetsLiveOn)
{
    FakeServer server;
    setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
    ServiceConfig::reloadFromEnvironment();

    // All three endpoints stall partway, so every request is still running when the manager is
    // destroyed.
    for (const auto* path : { "/v4/assets", "/v1/assets/1/related", "/v1/user/assets/1" })
    {
        auto reply = FakeReply::json (R"({"data": [], "id": "1"})");
        reply.stallAfter = 2;
        server.on ("GET", path, reply);
    }

    // Held outside the block so the asset outlives its manager.
    std::shared_ptr<Plugin> survivor;
    {
        PluginManager manager;
        survivor = manager.getOrCreatePlugin ("1").first;
        manager.fetchPlugins();
        manager.fetchRelated (survivor);
        manager.fetchPlugin ("1", include);
        ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 3; }));
    }

    // Releasing the stalls and pumping messages lets the late replies and their callbacks run with
    // the manager gone; the asset must still work afterwards.
    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));
    zentrova::test::pumpMessages();
    survivor->setOwned (true);
    EXPECT_TRUE (survivor->isOwned());
}
