#include "tests/ui/StoreTestSupport.h"
#include "views/PluginList.h"
#include "views/PluginSelector.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::AssetRecipe;

/** Takes the assets whose description is not empty and writes down every call. */
class RecordingList : public PluginList
{
public:
    using PluginList::PluginList;

    bool include (const std::shared_ptr<Plugin>& plugin) override { return plugin->getDescription().isNotEmpty(); }
    void listChanged() override { calls.add ("changed"); }
    void pluginAdded (const std::shared_ptr<Plugin>& plugin) override { calls.add ("added " + plugin->getId()); }
    void pluginRemoved (const std::shared_ptr<Plugin>& plugin) override { calls.add ("removed " + plugin->getId()); }

    juce::StringArray ids() const
    {
        juce::StringArray list;
        for (const auto& plugin : getPlugins())
            list.add (plugin->getId());
        return list;
    }

    juce::StringArray calls;
};

class PluginListTest : public zentrova::test::StoreTest
{
protected:
    AssetRecipe described (const juce::String& id, const juce::String& description)
    {
        AssetRecipe recipe { id };
        recipe.description = description;
        return recipe;
    }
};

TEST_F (PluginListTest, HoldsEachAcceptedAssetOnceInTheOrderOfFirstAcceptance)
{
    RecordingList list (catalogue);
    PluginList defaultList (catalogue);

    const auto a = addAsset (described ("a", "first"));
    addAsset (described ("hidden", ""));
    const auto b = addAsset (described ("b", "second"));
    a->setOwned (true);                     // accepted again: stays where it was
    addAsset (described ("hidden", ""));    // rejected and absent: nothing

    EXPECT_EQ (list.ids(), juce::StringArray ("a", "b"));
    EXPECT_EQ (list.calls, juce::StringArray ("added a", "changed", "added b", "changed"));

    // Another object with the same id text is the same asset.
    const auto twin = std::make_shared<Plugin> ("a");
    twin->parse (zentrova::test::makeAssetJson (described ("a", "first"), server.url()));
    list.assetChanged (twin);
    EXPECT_EQ (list.ids(), juce::StringArray ("a", "b"));

    list.calls.clear();
    addAsset (described ("a", ""));
    EXPECT_EQ (list.ids(), juce::StringArray ("b"));
    EXPECT_EQ (list.calls, juce::StringArray ("removed a", "changed"));

    addAsset (described ("a", "back"));
    EXPECT_EQ (list.ids(), juce::StringArray ("b", "a"));
    EXPECT_TRUE (defaultList.getPlugins().isEmpty());
}

TEST_F (PluginListTest, SelectionReachesEveryListenerInOrder)
{
    struct Recorder : PluginSelector::Listener
    {
        Recorder (juce::StringArray& sinkToUse, const char* nameToUse) : sink (sinkToUse), name (nameToUse) {}
        void pluginSelected (std::shared_ptr<Plugin> plugin) override { sink.add (name + plugin->getId()); }
        juce::StringArray& sink;
        juce::String name;
    };

    PluginSelector selector;
    const auto plugin = addAsset ({ "p" });
    selector.selectPlugin (plugin);

    juce::StringArray seen;
    Recorder first (seen, "1:"), second (seen, "2:");
    selector.addListener (&first);
    selector.addListener (&second);
    selector.addListener (&first);
    selector.selectPlugin (plugin);
    EXPECT_EQ (seen.joinIntoString (" "), "1:p 2:p");

    // A listener that leaves during the call is not called afterwards.
    struct Leaver : PluginSelector::Listener
    {
        Leaver (PluginSelector& s, PluginSelector::Listener& o) : selector (s), other (o) {}
        void pluginSelected (std::shared_ptr<Plugin>) override { selector.removeListener (&other); selector.removeListener (this); }
        PluginSelector& selector;
        PluginSelector::Listener& other;
    };

    PluginSelector another;
    Leaver leaver (another, second);
    another.addListener (&leaver);
    another.addListener (&second);
    seen.clear();
    another.selectPlugin (plugin);
    another.selectPlugin (plugin);
    EXPECT_TRUE (seen.isEmpty());
}
}
