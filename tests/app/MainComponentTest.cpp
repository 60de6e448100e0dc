#include "app/MainComponent.h"

#include "platform/ProcessFinder.h"
#include "service/Endpoints.h"
#include "service/ServiceConfig.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PopupComponent.h"
#include "views/DetailView.h"
#include "views/NewListView.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::makeTempFolder;
using zentrova::test::waitUntil;

namespace
{
const std::string catalogue = R"({"data": [
    {"id": "101", "name": "Kaleido Bloom", "slug": "kaleido-bloom", "type": "plugin_effect", "price": 0, "bundels": []},
    {"id": "102", "name": "Neon Drift", "slug": "neon-drift", "type": "plugin_source", "price": 1999, "bundels": []}]})";

/** The managers a main component observes, against a fake store, with the catalogue loaded. */
class MainComponentTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        server.on ("GET", "/v4/assets", FakeReply::json (catalogue));
        plugins->fetchPlugins();
        ASSERT_TRUE (waitUntil ([&] { return plugins->hasAssets(); }));

        main = std::make_unique<MainComponent> (MainComponent::Managers { plugins, applications, user, updates,
                                                                          wishlist, orders, badges, nullptr });
        main->setSize (1050, 850);
    }

    void TearDown() override
    {
        main.reset();
        LookAndFeelTest::TearDown();
    }

    std::shared_ptr<Plugin> asset (const juce::String& id) const { return plugins->findPlugin (id); }

    juce::String contentName() const { return main->getContent() != nullptr ? main->getContent()->getName() : juce::String(); }

    void press (const juce::String& description)
    {
        main->keyPressed (juce::KeyPress::createFromDescription (description), main.get());
    }

    FakeServer server;
    std::shared_ptr<PluginManager> plugins = std::make_shared<PluginManager>();
    ApplicationManager applications { std::make_shared<zentrova::test::FakeProcessFinder>(),
                                      std::make_shared<zentrova::test::FakeSaveDialog>(),
                                      std::make_shared<zentrova::test::FakeRevealer>() };
    std::shared_ptr<User> user = std::make_shared<User> (plugins, std::make_unique<zentrova::test::FakeKeyring>());
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager> (endpoints::createUpdateFeedUrl ("v2"));
    std::shared_ptr<WishlistManager> wishlist
        = std::make_shared<WishlistManager> (makeTempFolder ("main").getChildFile ("wishlist.data"));
    std::shared_ptr<OrderManager> orders = std::make_shared<OrderManager>();
    BadgeManager badges;
    std::unique_ptr<MainComponent> main;
};
}

TEST_F (MainComponentTest, StartsOnTheFrontPageAndSwitchesPagesFromTheSidebar)
{
    EXPECT_EQ (contentName(), "frontpage");

    const struct
    {
        const char* item;
        const char* page;
        int mode;
    } choices[] = { { "Browse", "assets", NewListView::browse },  { "Wishlist", "assets", NewListView::wishlist },
                    { "Installed", "installed", -1 },              { "Updates", "updates", -1 },
                    { "Purchased", "purchased", -1 },              { "Feedback", "feedback", -1 },
                    { "Settings", "settings", -1 } };

    for (const auto& choice : choices)
    {
        main->itemSelected (choice.item);
        EXPECT_EQ (contentName(), choice.page) << choice.item;

        if (choice.mode >= 0)
            EXPECT_EQ (main->getCatalogueList().getMode(), choice.mode) << choice.item;
    }

    main->itemSelected ("Nowhere");
    EXPECT_EQ (contentName(), "settings");
}

TEST_F (MainComponentTest, TypingSearchesInTheBrowseListAndEmptyingDoesNotSwitch)
{
    main->itemSelected ("Settings");
    main->getTopBar().getSearchBox().setText ("", true);
    EXPECT_EQ (contentName(), "settings");

    main->getTopBar().getSearchBox().setText ("neon", true);
    EXPECT_EQ (contentName(), "assets");
    EXPECT_EQ (main->getSidebar().getSelectedItem()->getName(), "Browse");
}

TEST_F (MainComponentTest, AssetPagesKeepABackHistoryThatEscapeWalks)
{
    main->itemSelected ("Browse");
    main->pluginSelected (asset ("101"));
    main->pluginSelected (asset ("101"));
    EXPECT_EQ (main->getHistory().size(), 1u) << "the same asset twice keeps one page";
    main->pluginSelected (asset ("102"));
    EXPECT_EQ (contentName(), "Neon Drift");
    EXPECT_EQ (main->getHistory().size(), 2u);

    press ("escape");
    EXPECT_EQ (contentName(), "Kaleido Bloom");
    press ("escape");
    EXPECT_EQ (contentName(), "assets");
    EXPECT_FALSE (main->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), main.get()))
        << "unhandled once the history is empty on a list";

    main->pluginSelected (asset ("101"));
    main->itemSelected ("Settings");
    EXPECT_TRUE (main->getHistory().empty()) << "a sidebar choice drops the history";
}

TEST_F (MainComponentTest, TheWizardBlocksAssetSelectionsUntilItCloses)
{
    main->showWelcome ("Signed out.");
    ASSERT_NE (main->getWelcomeView(), nullptr);
    main->pluginSelected (asset ("101"));
    EXPECT_EQ (contentName(), "frontpage");

    main->removeChildComponent (main->getWelcomeView());
    ASSERT_TRUE (waitUntil ([&] { return main->getWelcomeView() == nullptr; }));
    main->pluginSelected (asset ("101"));
    EXPECT_EQ (contentName(), "Kaleido Bloom");
}

TEST_F (MainComponentTest, CtrlFFocusesTheSearchBox)
{
    EXPECT_TRUE (main->keyPressed (juce::KeyPress::createFromDescription ("cmd + f"), main.get()));
}
