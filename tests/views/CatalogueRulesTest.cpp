/*
 * Checks the catalogue's search filter and its sort order against assets built on the store test
 * fixture. Each asset comes from a recipe, is registered with the fixture, and can be parsed again
 * from JSON to take a chosen display name. The search test runs a table of query texts and
 * compares the kept ids in order. The order tests check that each sort rule alone can decide
 * between two assets, and that sorting gives one order whatever order the list starts in.
 */
#include "service/AppDataFolder.h"
#include "tests/ui/StoreTestSupport.h"
#include "views/CatalogueOrder.h"
#include "views/CatalogueSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::storeTarget6;
using zentrova::test::storeTarget7;

class CatalogueRulesTest : public zentrova::test::StoreTest
{
protected:
    // Lists the ids in list order, so a result compares as one joined string that also shows its
    // order.
    static juce::StringArray idsOf (const juce::Array<std::shared_ptr<Plugin>>& plugins)
    {
        juce::StringArray ids;
        for (const auto& plugin : plugins)
            ids.add (plugin->getId());
        return ids;
    }

    // The recipe sets id, type, tags and author; the name is written into the JSON that
    // makeAssetJson builds, and the registered asset parses that JSON again, so it carries the
    // given name.
    std::shared_ptr<Plugin> asset (const juce::String& id, const juce::String& type, const juce::String& name,
                                   const juce::StringArray& tags, const juce::String& author)
    {
        AssetRecipe recipe { id };
        recipe.type = type;
        recipe.tags = tags;
        recipe.author = author;
        auto plugin = addAsset (recipe);
        auto json = zentrova::test::makeAssetJson (recipe, server.url());
        json.getDynamicObject()->setProperty ("name", name);
        plugin->parse (json);
        return plugin;
    }

    // Gives the first bundle an install path in the app data folder, named after the id so each
    // asset gets its own; the bundle list must not be empty.
    void install (const std::shared_ptr<Plugin>& plugin)
    {
        plugin->getBundles()[0]->setInstallPath (getAppDataFolder().getChildFile ("placed-" + plugin->getId()));
    }
};

TEST_F (CatalogueRulesTest, SearchRules)
{
    // Five assets whose types, names, tags and authors overlap in case and in substrings, so each
    // query below tells one matching rule apart.
    const juce::Array<std::shared_ptr<Plugin>> catalogue {
        asset ("a", "plugin_effect", "Kaleido Bloom", { "glow", "Mirror" }, "Mira Volt"),
        asset ("b", "plugin_source", "Plasma Field", { "plugin-pack" }, "mira volt"),
        asset ("c", "wire_effect", "Wire Glow", {}, ""),
        asset ("d", "footage", "Neon Plugin Loops", {}, "Ray"),
        asset ("e", "plugin_mixer", "Crossfader", { "EFFECT chain" }, "Ray"),
    };

    struct Case
    {
        const char* text;
        juce::StringArray ids;
    };

    // Going by these rows, a lower-case word naming the part of a type after "plugin_" selects by
    // kind only: "effect" keeps a but neither c (wire_effect) nor e (tag "EFFECT chain"). Other
    // text matches names or tags in any case: "glow" keeps a by tag and c by name. "creator:"
    // matches authors in any case, and an empty one keeps only c, which has no author.
    const Case cases[] = {
        { "effect", { "a" } },
        { "source", { "b" } },
        { "mixer", { "e" } },
        { "EFFECT", { "e" } },                  // only the box's lower case picks the kind
        { "effects", {} },
        { "creator:mira volt", { "a", "b" } },
        { "creator:MIRA VOLT", { "a", "b" } },
        { "creator:", { "c" } },
        { "creator:creator:ray", { "d", "e" } },   // every occurrence of the prefix goes
        { "plugin", { "b", "d" } },
        { "PLUGIN", { "b", "d" } },
        { "glow", { "a", "c" } },
        { "mirr", { "a" } },
        { "zzz", {} },
    };

    // Joining the ids makes order part of the comparison; the query is printed when a row fails.
    for (const auto& c : cases)
        EXPECT_EQ (idsOf (CatalogueSearch::filter (catalogue, c.text)).joinIntoString (","), c.ids.joinIntoString (",")) << c.text;
}

TEST_F (CatalogueRulesTest, OrderRulesEachDecideAlone)
{
    struct Case
    {
        const char* rule;
        std::function<void (AssetRecipe&, AssetRecipe&)> recipes;
        std::function<void (Plugin&, Plugin&)> state;
    };

    // By default every later rule favours the second asset: a larger sort value, a later creation and
    // the smaller id. So only the rule of the case can put the first one ahead.
    const auto none = [] (Plugin&, Plugin&) {};
    // same and none leave the recipes or the assets as they are, for cases that need only one of
    // the two hooks.
    const auto same = [] (AssetRecipe&, AssetRecipe&) {};
    // Each case gives the first asset the single advantage its rule names, for example a
    // thumbnail, or a second asset scoped to storeTarget6 while the sort is for storeTarget7.
    const Case cases[] = {
        { "not owned first", same, [] (Plugin&, Plugin& second) { second.setOwned (true); } },
        { "with a picture first", [] (AssetRecipe& first, AssetRecipe&) { first.thumbnail = "https://m.example/t.png"; }, none },
        { "installed plug-in first", same, [] (Plugin& first, Plugin&)
          { first.getBundles()[0]->setInstallPath (getAppDataFolder().getChildFile ("placed")); } },
        { "with a bundle for the host first", [] (AssetRecipe&, AssetRecipe& second) { second.scopes = { storeTarget6 }; }, none },
        { "larger sort first", [] (AssetRecipe& first, AssetRecipe&) { first.sort = 5; }, none },
        { "newer first", [] (AssetRecipe& first, AssetRecipe& second) { second.sort = 0; first.createdAtSeconds = 200; }, none },
        { "otherwise by id", [] (AssetRecipe& first, AssetRecipe& second)
          { second.sort = 0; second.createdAtSeconds = 0; std::swap (first.id, second.id); }, none },
    };

    for (const auto& c : cases)
    {
        // The case index as prefix keeps ids unique, as every case adds its assets to the same
        // fixture; "b" and "a" make the second id the smaller one.
        const auto prefix = juce::String (&c - cases);
        AssetRecipe first { prefix + "b" }, second { prefix + "a" };
        second.sort = 1;
        second.createdAtSeconds = 100;
        c.recipes (first, second);

        const auto a = addAsset (first);
        const auto b = addAsset (second);
        c.state (*a, *b);

        // The second asset starts ahead, so the case passes only if its rule moves the first one
        // forward.
        juce::Array<std::shared_ptr<Plugin>> list { b, a };
        CatalogueOrder::sort (list, storeTarget7, { 7, 2, 1 });
        EXPECT_EQ (idsOf (list), juce::StringArray (first.id, second.id)) << c.rule;
    }
}

TEST_F (CatalogueRulesTest, OrderIsTheSameWhateverTheInputOrder)
{
    // Installed plug-in (sort 1), plug-in not installed (sort 3) and footage (sort 2): compared only
    // between plug-ins, installation made a cycle with the sort value.
    AssetRecipe installed { "p-installed" }, notInstalled { "p-plain" }, footage { "footage" };
    installed.sort = 1;
    notInstalled.sort = 3;
    footage.type = "footage";
    footage.scopes = { "" };
    footage.sort = 2;

    juce::Array<std::shared_ptr<Plugin>> list { addAsset (installed), addAsset (notInstalled), addAsset (footage) };
    // Only p-installed is installed, which puts it first among the three assets of the comment
    // above.
    install (list[0]);

    // Twelve more assets whose fields cycle with moduli 3, 4, 2, 5, 6 and 7 to mix the rules; for
    // example i = 6 gives footage, sort 2, created at 0, no thumbnail, scope storeTarget6, not
    // owned and not installed.
    for (int i = 0; i < 12; ++i)
    {
        AssetRecipe recipe { "x" + juce::String (i) };
        recipe.type = i % 3 == 0 ? "footage" : i % 3 == 1 ? "wire_effect" : "plugin_mixer";
        recipe.sort = i % 4;
        recipe.createdAtSeconds = i % 2;
        recipe.thumbnail = i % 5 == 0 ? "https://m.example/t.png" : "";
        recipe.scopes = { i % 6 == 0 ? storeTarget6 : storeTarget7 };
        const auto plugin = addAsset (recipe);
        plugin->setOwned (i % 7 == 0);
        if (i % 3 == 2)
            install (plugin);
        list.add (plugin);
    }

    // A copy sorted once gives the reference order; the three assets must appear in the
    // non-circular order the comment describes.
    auto expected = list;
    CatalogueOrder::sort (expected, storeTarget7, { 7, 2, 1 });
    const auto expectedIds = idsOf (expected);
    EXPECT_LT (expectedIds.indexOf ("p-installed"), expectedIds.indexOf ("p-plain"));
    EXPECT_LT (expectedIds.indexOf ("p-plain"), expectedIds.indexOf ("footage"));

    // A fixed seed repeats the same fifty shuffles on every run, so a failing run can be
    // reproduced; ASSERT stops at the first run that differs.
    std::mt19937 random (7);
    for (int run = 0; run < 50; ++run)
    {
        auto shuffled = list;
        std::shuffle (shuffled.begin(), shuffled.end(), random);
        CatalogueOrder::sort (shuffled, storeTarget7, { 7, 2, 1 });
        ASSERT_EQ (idsOf (shuffled), expectedIds) << "run " << run;
    }
}
}
