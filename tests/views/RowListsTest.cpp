/*
 * Checks the installed, purchased and updates list views against a small made-up catalogue. Each
 * test merges recipes into the plugin manager and gives every asset ownership and one 1.2.0
 * bundle. It may activate a scanned host and offer a program update, then shows a view inside a
 * fixed 900x600 parent and compares row names, order, bounds, empty-state texts and the update
 * row's button. The fixture owns an UpdateManager aimed at the fake server and built with
 * do-nothing hooks. Views observe the managers they are built from, so they must be destroyed
 * before any of those managers is replaced.
 */
#include "catalogue/Bundle.h"
#include "supdate/VersionText.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/views/AccountTestSupport.h"
#include "views/ApplicationUpdateListItem.h"
#include "views/InstalledView.h"
#include "views/PurchasesView.h"
#include "views/UpdatesView.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::HostFile;
using zentrova::test::waitUntil;

// Deployment targets used as bundle scopes; a bundle scoped to one of them belongs to hosts of
// that major version in the cases below, while an empty scope fits any host.
constexpr const char* target7 = "resolume7_win64";
constexpr const char* target6 = "resolume6_win64";

/** One asset of the fixture catalogue. */
struct AssetRecipe
{
    const char* id;
    const char* name;
    const char* type;
    // Applied with setOwned only after the catalogue has been merged, so merging cannot overwrite
    // it.
    bool owned;
    const char* scope;         // the bundle's deployment target, "" for any
    // When true, the bundle gets its own freshly made temporary folder as install path; when
    // false, the bundle exists but has no install path.
    bool installed;
    const char* description;
};

/** Remembers every selection. */
class Selections : public PluginSelector::Listener
{
public:
    // Appends ids in the order the view reports them, so a test can check which asset was selected
    // and how many selections were made.
    void pluginSelected (std::shared_ptr<Plugin> asset) override { ids.add (asset->getId()); }
    juce::StringArray ids;
};

class RowListsTest : public zentrova::test::AccountPagesTest
{
protected:
    // The fixed 900x600 parent makes every row and empty-state button position below predictable,
    // and each test starts with an update manager that has no update offered.
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        parent.setSize (900, 600);
        updates = std::make_unique<UpdateManager> (juce::URL (server.url() + "/v2/cast"), quietHooks());
    }

    // Views are detached from the parent before the update manager and the base fixture's objects
    // go away.
    void TearDown() override
    {
        parent.removeAllChildren();
        updates.reset();
        AccountPagesTest::TearDown();
    }

    // Every hook is an empty lambda, so a quit request, an error box or an error log triggered
    // while a test runs does nothing; the fixture and Gallery both build their managers with these
    // hooks.
    static UpdateManager::Hooks quietHooks()
    {
        UpdateManager::Hooks hooks;
        hooks.quit = [] {};
        hooks.showErrorBox = [] (const juce::String&, const juce::String&) {};
        hooks.logError = [] (const juce::String&, const juce::String&) {};
        return hooks;
    }

    // Works in two passes: first merges one reply shaped as {"data": [...]} carrying id, name,
    // type and description for every recipe, then looks each asset up by id to set ownership and
    // add its bundle. The second pass needs the assets that the merge created.
    void makeCatalogue (const std::vector<AssetRecipe>& recipes)
    {
        juce::Array<juce::var> data;
        for (const auto& recipe : recipes)
        {
            // The var takes shared ownership of the reference-counted object, so no explicit
            // delete is needed.
            auto* element = new juce::DynamicObject();
            element->setProperty ("id", recipe.id);
            element->setProperty ("name", recipe.name);
            element->setProperty ("type", recipe.type);
            element->setProperty ("description", recipe.description);
            data.add (juce::var (element));
        }

        auto* reply = new juce::DynamicObject();
        reply->setProperty ("data", data);
        plugins->mergeCatalogue (juce::var (reply));

        for (const auto& recipe : recipes)
        {
            // getOrCreatePlugin returns a pair whose first member is the asset.
            auto asset = plugins->getOrCreatePlugin (recipe.id).first;
            asset->setOwned (recipe.owned);
            // Every recipe gets exactly one bundle at 1.2.0, installed or not; the updates test
            // adds a newer bundle on top of this one.
            auto bundle = asset->getOrCreateBundle (recipe.scope, parseVersion ("1.2.0"));
            if (recipe.installed)
                bundle->setInstallPath (zentrova::test::makeTempFolder (recipe.id));
        }
    }

    /** Shows the view in the parent, which builds its rows. */
    template <typename View>
    View& show (std::unique_ptr<View>& view)
    {
        // The view is sized before it is added, so its first layout already uses the parent's full
        // 900x600.
        view->setBounds (parent.getLocalBounds());
        parent.addAndMakeVisible (*view);
        return *view;
    }

    // Rows that are not BaseListItem are reported as "<update>", which in these tests is the
    // program's own update row.
    static juce::StringArray rowNames (const BaseListView& view)
    {
        juce::StringArray names;
        for (int i = 0; i < view.getNumRows(); ++i)
        {
            if (auto* item = dynamic_cast<BaseListItem*> (view.getRow (i)))
                names.add (item->getAsset()->getName());
            else
                names.add ("<update>");
        }
        return names;
    }

    // The cases pass an empty name to mean no host; whatever getApplication returns for that name
    // is made active.
    void activate (const juce::String& name) { applications->setActiveApplication (applications->getApplication (name)); }

    // Builds a Windows x64 update 1.0.200 whose download points at the fake server and hands it to
    // the manager as if a check had returned status 200. No request for the update list is made.
    void offerProgramUpdate()
    {
        supdate::UpdateItem item;
        item.url = juce::URL (server.url() + "/Zentrova-Installer.exe");
        item.version = supdate::parseVersion ("1.0.200");
        item.os = supdate::UpdateItem::windowsX64;
        item.signature = "c2lnbmF0dXJl";
        item.signatureType = supdate::UpdateItem::edDsaSignature;
        item.length = 1024;
        updates->updateRequestFinished (200, { item });
    }

    // Every view under test is shown inside this component; removing its children between cases
    // keeps only one view laid out at a time.
    juce::Component parent;
    OrderManager orders;
    std::unique_ptr<UpdateManager> updates;
};

// Seven assets mixing owned and unowned, scopes for either target or any target, installed and
// not, and two footage items, so each host case moves assets between the two lists.
const std::vector<AssetRecipe> catalogue = {
    { "1", "beta", "plugin_effect", true, target7, true, "Warps" },
    { "2", "Alpha", "plugin_source", true, "", true, "Colours" },
    { "3", "zoom", "wire_mixer", false, target7, true, "Tries" },
    { "4", "Clouds", "footage", true, "", true, "Footage" },
    { "5", "old six", "plugin_mixer", true, target6, true, "" },
    { "6", "apple", "plugin_effect", true, target7, false, "Bought" },
    { "7", "Drift", "footage", true, "", false, "More footage" },
};
}

TEST_F (RowListsTest, InstalledAndPurchasedListsFollowTheActiveHost)
{
    scanHosts ({ { "Resolume Arena", 7 }, { "Resolume Arena 6", 6 } });
    makeCatalogue (catalogue);

    struct Case
    {
        const char* host;   // "" for none
        juce::StringArray installed, purchased;
    };

    // With arena6 active, beta and zoom carry the 7 scope: installed keeps only Alpha and old six,
    // beta drops to purchased, and zoom, not owned, shows in neither list. With no host, only
    // Alpha's open scope stays installed.
    const Case cases[] = {
        // Not purchased first, then by first letter; footage is never installed here, always purchased.
        { "arena", { "zoom", "Alpha", "beta" }, { "apple", "Clouds", "Drift", "old six" } },
        { "arena6", { "Alpha", "old six" }, { "apple", "beta", "Clouds", "Drift" } },
        { "", { "Alpha" }, { "apple", "beta", "Clouds", "Drift", "old six" } },
    };

    for (const auto& c : cases)
    {
        activate (c.host);
        auto installed = std::make_unique<InstalledView> (*plugins, *applications, orders, *user);
        auto purchased = std::make_unique<PurchasesView> (*plugins, *applications, orders);
        EXPECT_EQ (rowNames (show (installed)), c.installed) << c.host;
        EXPECT_EQ (rowNames (show (purchased)), c.purchased) << c.host;

        // Rows in both lists carry a buy and a try button and stack 60 px apart below a 40 px top
        // offset; the third row, i = 2, sits at y = 40 + 120 = 160.
        for (auto* view : { (BaseListView*) installed.get(), (BaseListView*) purchased.get() })
        {
            EXPECT_FALSE (view->getEmptyStateLabel().isVisible());
            for (int i = 0; i < view->getNumRows(); ++i)
            {
                auto* item = dynamic_cast<BaseListItem*> (view->getRow (i));
                ASSERT_NE (item, nullptr);
                EXPECT_NE (item->getBuyButton(), nullptr);
                EXPECT_NE (item->getTryButton(), nullptr);
                EXPECT_EQ (item->getBounds(), juce::Rectangle<int> (0, 40 + 60 * i, 900, 60));
            }
        }

        // Clears the parent before the loop scope destroys this case's views, so the next case
        // lays out alone.
        parent.removeAllChildren();
    }
}

TEST_F (RowListsTest, RowOrderComparesOwnershipThenTheFirstLetter)
{
    makeCatalogue ({ { "a", "Alpha", "plugin_effect", true, "", false, "" },
                     { "b", "apple", "plugin_effect", true, "", false, "" },
                     { "c", "beta", "plugin_effect", true, "", false, "" },
                     { "d", "zeta", "plugin_effect", false, "", false, "" },
                     { "e", "", "plugin_effect", true, "", false, "" } });
    const auto asset = [this] (const char* id) { return plugins->getOrCreatePlugin (id).first; };

    // Alpha and apple share their first letter when case is ignored, so neither comes before the
    // other; the rest of the name breaks no tie.
    EXPECT_FALSE (BaseListView::comesBefore (*asset ("a"), *asset ("b")));
    EXPECT_FALSE (BaseListView::comesBefore (*asset ("b"), *asset ("a")));
    EXPECT_TRUE (BaseListView::comesBefore (*asset ("b"), *asset ("c")));
    // zeta is not owned, so it precedes the owned Alpha even though its letter sorts later.
    EXPECT_TRUE (BaseListView::comesBefore (*asset ("d"), *asset ("a")));
    EXPECT_FALSE (BaseListView::comesBefore (*asset ("a"), *asset ("d")));
    // An empty name comes before Alpha.
    EXPECT_TRUE (BaseListView::comesBefore (*asset ("e"), *asset ("a")));
}

TEST_F (RowListsTest, EmptyListsSayWhyAndOfferTheirButton)
{
    struct Case
    {
        bool signedIn;
        const char* installedButton;
        const char* installedText;
        const char* updatesButton;
        const char* updatesText;
    };

    const Case cases[] = {
        { false, "Sign in", "Sign in to manage your plugins", "Sign in", "Sign in to manage your plugins" },
        { true, "Browse", "You have currently no plugins installed. Click Browse to discover some awesome plugins.",
          "Let's shop!", "You are fully up to date! :)" },
    };

    for (const auto& c : cases)
    {
        // Only the second case signs in; the first runs with the fixture's initial signed-out
        // state.
        if (c.signedIn)
            signIn ("ann@example.com");

        auto installed = std::make_unique<InstalledView> (*plugins, *applications, orders, *user);
        auto purchased = std::make_unique<PurchasesView> (*plugins, *applications, orders);
        auto updatesView = std::make_unique<UpdatesView> (*plugins, *applications, orders, *user, *updates);

        // Checks the installed and updates views with the same expectations. The button's x of 390
        // is (900 - 120) / 2, so it is centred across the 900-wide parent.
        for (const auto& [view, button, text] : { std::tuple<BaseListView*, const char*, const char*> { &show (installed), c.installedButton, c.installedText },
                                                  { &show (updatesView), c.updatesButton, c.updatesText } })
        {
            EXPECT_EQ (view->getNumRows(), 0);
            EXPECT_TRUE (view->getEmptyStateLabel().isVisible());
            EXPECT_EQ (view->getEmptyStateLabel().getText(), text);
            EXPECT_EQ (view->getEmptyStateButton().getButtonText(), button);
            EXPECT_EQ (view->getEmptyStateButton().getBounds(), juce::Rectangle<int> (390, 325, 120, 30));
        }

        // The purchased list never explains itself.
        show (purchased);
        EXPECT_FALSE (purchased->getEmptyStateLabel().isVisible());
        EXPECT_FALSE (purchased->getEmptyStateButton().isVisible());
        parent.removeAllChildren();
    }
}

TEST_F (RowListsTest, TheUpdatesListPutsTheProgramFirstAndFollowsItsUpdate)
{
    scanHosts ({ { "Resolume Arena", 7 } });
    activate ("arena");
    makeCatalogue ({ { "1", "Kaleido", "plugin_effect", true, target7, true, "Swirls" } });
    auto asset = plugins->getOrCreatePlugin ("1").first;
    // Adds a 1.3.0 bundle beside the 1.2.0 one from makeCatalogue, and assetChanged then tells the
    // view about the asset.
    asset->getOrCreateBundle (target7, parseVersion ("1.3.0"));

    auto view = std::make_unique<UpdatesView> (*plugins, *applications, orders, *user, *updates);
    view->assetChanged (asset);
    // The program update is offered after the view exists, yet the shown view lists it first,
    // ahead of Kaleido.
    offerProgramUpdate();
    show (view);
    EXPECT_EQ (rowNames (*view), juce::StringArray ({ "<update>", "Kaleido" }));

    // A second notice adds no second row.
    view->updateAvailable (updates->getLatestUpdate());
    EXPECT_EQ (view->getNumRows(), 2);

    // The gate holds the installer request until the test opens it, so the download stays in
    // flight while the button's texts are checked. The held reply is a 404, so the download fails
    // once the gate is released.
    zentrova::test::ReplyGate gate;
    server.on ("GET", "/Zentrova-Installer.exe", gate.hold (FakeReply::json ("{}", 404)));
    auto* row = dynamic_cast<ApplicationUpdateListItem*> (view->getRow (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getButton().getButtonText(), "Install");
    zentrova::test::AccountPagesTest::click (row->getButton());
    EXPECT_EQ (updates->getState(), UpdateManager::downloading);
    EXPECT_EQ (row->getButton().getButtonText(), "Downloading...");
    EXPECT_FALSE (row->getButton().isEnabled());
    // stateChanged is called directly to drive the button through installing and back to available
    // without any real install.
    row->stateChanged (UpdateManager::installing);
    EXPECT_EQ (row->getButton().getButtonText(), "Installing...");
    row->stateChanged (UpdateManager::updateAvailable);
    EXPECT_EQ (row->getButton().getButtonText(), "Install");
    EXPECT_TRUE (row->getButton().isEnabled());

    // Waits for the held request to reach the server, releases it, then waits for the manager to
    // leave downloading, so no download is still running when TearDown resets the manager.
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived.load(); }));
    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return updates->getState() != UpdateManager::downloading; }));
}

TEST_F (RowListsTest, OnlyTheProgramsUpdateLeavesNoEmptyMessage)
{
    // The update is offered before the view is built, and nothing else in the catalogue shows, yet
    // the empty message stays hidden.
    offerProgramUpdate();
    auto view = std::make_unique<UpdatesView> (*plugins, *applications, orders, *user, *updates);
    show (view);
    EXPECT_EQ (rowNames (*view), juce::StringArray ({ "<update>" }));
    EXPECT_FALSE (view->getEmptyStateLabel().isVisible());
}

TEST_F (RowListsTest, AClickSelectsOnlyAssetsKnownFromTheCatalogue)
{
    makeCatalogue (catalogue);
    auto view = std::make_unique<InstalledView> (*plugins, *applications, orders, *user);
    Selections selections;
    view->PluginSelector::addListener (&selections);
    show (view);
    // No host is active, so only Alpha, whose bundle scope fits any host, is listed.
    ASSERT_EQ (rowNames (*view), juce::StringArray ({ "Alpha" }));

    auto* row = view->getRow (0);
    const auto at = row->getLocalBounds().getCentre().toFloat();
    // A mouse event at the row's centre with the row as event and originating component, then
    // delivered to the view's mouseUp as a click would be.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, row, row, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    view->mouseUp (event);
    // The selected id is "2", which is Alpha's id in the fixture catalogue.
    EXPECT_EQ (selections.ids, juce::StringArray ({ "2" }));

    // Re-parsing asset "2" from a bare object with only id, name and an empty description makes
    // the same click produce no further selection.
    plugins->getOrCreatePlugin ("2").first->parse (juce::JSON::parse (R"({"id": "2", "name": "Alpha", "description": ""})"));
    view->mouseUp (event);
    EXPECT_EQ (selections.ids.size(), 1);
    view->PluginSelector::removeListener (&selections);
}

TEST_F (RowListsTest, Gallery)
{
    scanHosts ({ { "Resolume Arena", 7 } });
    activate ("arena");
    makeCatalogue (catalogue);
    offerProgramUpdate();

    auto installed = std::make_unique<InstalledView> (*plugins, *applications, orders, *user);
    // shoot renders the shown view and saves it under the given name.
    shoot (show (installed), "rows-installed");
    parent.removeAllChildren();

    auto purchased = std::make_unique<PurchasesView> (*plugins, *applications, orders);
    shoot (show (purchased), "rows-purchased");
    parent.removeAllChildren();

    auto updatesView = std::make_unique<UpdatesView> (*plugins, *applications, orders, *user, *updates);
    shoot (show (updatesView), "rows-updates");
    parent.removeAllChildren();

    // The views observe the managers that are replaced below: they go first.
    installed.reset();
    purchased.reset();
    updatesView.reset();
    // A fresh, empty plugin manager gives the signed-out empty state; the views built from the old
    // one were reset just above.
    plugins = std::make_shared<PluginManager>();
    auto empty = std::make_unique<InstalledView> (*plugins, *applications, orders, *user);
    shoot (show (empty), "rows-signed-out");
    parent.removeAllChildren();

    signIn ("ann@example.com");
    auto emptySignedIn = std::make_unique<InstalledView> (*plugins, *applications, orders, *user);
    shoot (show (emptySignedIn), "rows-installed-empty");
    parent.removeAllChildren();

    // A new update manager without any offered update gives the empty, up-to-date updates list;
    // the old manager still holds the program update offered earlier.
    updates = std::make_unique<UpdateManager> (juce::URL (server.url() + "/v2/cast"), quietHooks());
    auto upToDate = std::make_unique<UpdatesView> (*plugins, *applications, orders, *user, *updates);
    shoot (show (upToDate), "rows-updates-empty");
}
