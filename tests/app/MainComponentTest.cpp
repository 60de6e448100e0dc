/*
 * Drives a MainComponent built over managers the fixture owns, and checks what a user would see.
 * This covers the page that sidebar clicks, the search box, keys and back steps show, and which
 * sidebar item is marked. It also covers which page views reach the breadcrumb trail, how the
 * catalogue grid filters by mode and search text, and how the popup overlay and sign-in wizard sit
 * over the component. SetUp resets install and sign-in state and parses three assets. Each test
 * must call makeMainComponent before any helper that reads main, and TearDown destroys main before
 * the order view it was handed.
 */
#include "app/MainComponent.h"

#include "tests/app/AppTestSupport.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/FocusWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/StoreTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PopupComponent.h"
#include "views/BaseListView.h"
#include "views/DetailView.h"
#include "views/NewListView.h"
#include "views/OrderView.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>

using namespace zentrova::test;

namespace
{
// These are catalogue list modes as getCatalogueList().getMode() reports them; the step tables
// below use -1 where a page has no mode to check.
constexpr int browseMode = 0;
constexpr int wishlistMode = 1;
constexpr int playgroundMode = 2;

// Names are collected in sidebar order, so a joined string checks both which items exist and the
// order they appear in.
juce::StringArray itemNames (const Sidebar& sidebar)
{
    juce::StringArray names;

    for (int i = 0; i < sidebar.getNumItems(); ++i)
        names.add (sidebar.getItem (i)->getName());

    return names;
}

/** The main component over managers of its own, pointed at the fake store, with three assets in
    the catalogue and page views read from the crash-report trail. */
class MainComponentTest : public LookAndFeelTest
{
protected:
    // State left by an earlier test is cleared before the application scan and before any asset is
    // parsed, so each test starts signed out with nothing installed.
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        clearInstallState();
        forgetSignIn();
        applications->scan();

        // The assets a1, a2 and a3 are built with the fake store's address, and the tests fetch
        // them back by id through asset().
        for (const auto* id : { "a1", "a2", "a3" })
            plugins->getOrCreatePlugin (id).first->parse (makeAssetJson ({ id }, store.server.url()));
    }

    void TearDown() override
    {
        // main goes first because setOrderView gave it a raw pointer to orderView. The pump that
        // follows lets messages posted during destruction run before advanced features and sign-in
        // are reset.
        main.reset();
        orderView.reset();
        pumpMessages();
        setAdvancedFeatures (false);
        forgetSignIn();
        clearInstallState();
        LookAndFeelTest::TearDown();
    }

    MainComponent& makeMainComponent()
    {
        // The managers are handed over by shared pointer, by reference or by address, so every
        // field passed here must outlive main. main is declared last among the fields, so it is
        // destroyed before them.
        main = std::make_unique<MainComponent> (MainComponent::Managers { plugins, *applications, user, updates, wishlist,
                                                                          orders, badges, &commands });
        main->setOrderView (orderView.get());
        main->setVisible (true);
        // Reading the trail here drops the breadcrumbs left while the component was built, so the
        // first newPageViews call reports only what the test itself did.
        trail.readNew();
        return *main;
    }

    void select (const juce::String& item)
    {
        // ASSERT_NE in a void helper returns only from select, so a missing item logs a failure
        // and the test goes on with nothing newly selected.
        auto* found = main->getSidebar().findItem (item);
        ASSERT_NE (found, nullptr) << item;
        main->getSidebar().select (found);
    }

    std::shared_ptr<Plugin> asset (const juce::String& id) const { return plugins->findPlugin (id); }

    // The result is empty when nothing is shown.
    juce::String contentName() const { return main->getContent() != nullptr ? main->getContent()->getName() : juce::String(); }

    /** The page views since the last call, from their "ui" breadcrumbs. */
    juce::String newPageViews()
    {
        // Only breadcrumbs with the "ui: " prefix count, and the prefix is cut. For example,
        // crumbs "ui: /assets" and "ui: /assets/asset-a1" give "/assets,/assets/asset-a1", and no
        // new crumbs give an empty string.
        juce::StringArray views;

        for (const auto& crumb : trail.readNew())
            if (crumb.startsWith ("ui: "))
                views.add (crumb.fromFirstOccurrenceOf ("ui: ", false, false));

        return views.joinIntoString (",");
    }

    // main is passed as the component the key came from, as a key press arriving at main itself
    // would report it.
    bool press (const juce::KeyPress& key) { return main->keyPressed (key, main.get()); }

    // No text character goes with the key, so only the key code and the modifiers decide how it is
    // handled.
    static juce::KeyPress escape (juce::ModifierKeys modifiers = {}) { return { juce::KeyPress::escapeKey, modifiers, 0 }; }

    /** Puts the text into the search box and returns once the box has told its listeners. */
    void typeIntoSearchBox (const juce::String& text)
    {
        // The witness counts the box's change callbacks. setText with true asks for the listeners
        // to be told, the wait returns once one callback has come, and the listener is removed
        // before the stack object goes out of scope.
        struct Witness : juce::TextEditor::Listener
        {
            void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
            int changes = 0;
        } witness;

        auto& box = main->getTopBar().getSearchBox();
        box.addListener (&witness);
        box.setText (text, true);
        EXPECT_TRUE (waitUntil ([&] { return witness.changes > 0; })) << text;
        box.removeListener (&witness);
    }

    // Its server URL is built into every parsed asset and into the update feed address below.
    FakeStore store;
    BreadcrumbTrail trail;
    std::shared_ptr<PluginManager> plugins = std::make_shared<PluginManager>();
    std::unique_ptr<ApplicationManager> applications = std::make_unique<ApplicationManager> (
        std::make_shared<FakeProcessFinder>(), std::make_shared<FakeSaveDialog>(), std::make_shared<FakeRevealer>());
    std::shared_ptr<User> user = std::make_shared<User> (plugins, std::make_unique<FakeKeyring>());
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager> (juce::URL (store.server.url() + "/feed"));
    // Wishlist entries are kept in wishlist.data under a temporary folder; the grid test clears
    // the list before each of its rows.
    std::shared_ptr<WishlistManager> wishlist
        = std::make_shared<WishlistManager> (makeTempFolder ("main-wishlist").getChildFile ("wishlist.data"));
    std::shared_ptr<OrderManager> orders = std::make_shared<OrderManager>();
    BadgeManager badges;
    juce::ApplicationCommandManager commands;
    // Owned here and handed to main only as a raw pointer. Its visibility is what the key test
    // toggles to stop key handling under the checkout.
    std::unique_ptr<OrderView> orderView = std::make_unique<OrderView> (orders);
    std::unique_ptr<MainComponent> main;
};
}

TEST_F (MainComponentTest, TheSidebarChoosesEveryPageWithOnePageViewEachAndNoneBetweenTheCatalogueModes)
{
    // With advanced features on, nine items appear, Playground and Editor among them, and the
    // component opens on the front page.
    setAdvancedFeatures (true);
    auto& component = makeMainComponent();
    EXPECT_EQ (itemNames (component.getSidebar()).joinIntoString (","),
               "Browse,Playground,Installed,Updates,Purchased,Wishlist,Editor,Feedback,Settings");
    EXPECT_EQ (contentName(), "frontpage");

    // Each step names the item clicked, the page expected, the catalogue mode (or -1 when none
    // applies) and the page views logged. Browse, Wishlist and Playground share the assets page,
    // so moving among them logs nothing, while returning to Wishlist from Settings logs "/assets"
    // once.
    const struct
    {
        const char* item;
        const char* page;
        int mode;
        const char* pageViews;
    } steps[] = {
        { "Browse", "assets", browseMode, "/assets" },
        { "Wishlist", "assets", wishlistMode, "" },
        { "Playground", "assets", playgroundMode, "" },
        { "Installed", "installed", -1, "/installed" },
        { "Updates", "updates", -1, "/updates" },
        { "Purchased", "purchased", -1, "/purchased" },
        { "Editor", "editor", -1, "/editor" },
        { "Feedback", "feedback", -1, "/feedback" },
        { "Settings", "settings", -1, "/settings" },
        { "Wishlist", "assets", wishlistMode, "/assets" },
        { "Browse", "assets", browseMode, "" },
    };

    for (const auto& step : steps)
    {
        select (step.item);
        EXPECT_EQ (contentName(), step.page) << step.item;
        EXPECT_EQ (newPageViews(), step.pageViews) << step.item;

        if (step.mode >= 0)
        {
            EXPECT_EQ (component.getCatalogueList().getMode(), step.mode) << step.item;
        }
    }

    // The start page clears the sidebar selection and logs a page view of its own.
    component.showStartPage();
    EXPECT_EQ (contentName(), "frontpage");
    EXPECT_EQ (component.getSidebar().getSelectedItem(), nullptr);
    EXPECT_EQ (newPageViews(), "/frontpage");
}

TEST_F (MainComponentTest, TheSidebarMarksThePageShownHoweverItCameToBeShown)
{
    auto& component = makeMainComponent();
    auto& sidebar = component.getSidebar();

    // A detail page is named by its asset's id, as "page of a1", so rows can tell two detail pages
    // apart; any other page is named by its component name.
    const auto shownPage = [&]
    {
        if (const auto* page = dynamic_cast<DetailView*> (component.getContent()))
            return "page of " + page->getPlugin()->getId();

        return contentName();
    };

    /** Steps: a click on a sidebar item, "open:" an asset picked on the page shown, "search:" text
        as a creator link searches, "back", "start" (the start page). Each row begins on the start
        page with the list in its browse mode; a search shows the list in the mode it was left in. */
    const struct
    {
        std::vector<const char*> steps;
        const char* page;
        const char* marked;
    } rows[] = {
        { { "Browse", "open:a1" }, "page of a1", "Browse" },
        { { "Installed", "open:a2" }, "page of a2", "Installed" },
        { { "Browse", "open:a1", "open:a2" }, "page of a2", "Browse" },
        { { "Browse", "open:a1", "open:a2", "back" }, "page of a1", "Browse" },
        { { "Wishlist", "open:a1", "back" }, "assets", "Wishlist" },
        { { "Feedback", "search:glow" }, "assets", "Browse" },
        { { "start", "search:glow" }, "assets", "Browse" },
        { { "Wishlist", "open:a1", "search:glow" }, "assets", "Wishlist" },
        { { "Wishlist", "Feedback", "search:glow" }, "assets", "Wishlist" },
        { { "Settings", "start" }, "frontpage", "" },
        { { "Browse", "open:a1", "start" }, "frontpage", "" },
    };

    // Every row starts from the start page with the list in browse mode, so no row depends on the
    // one before it.
    for (const auto& row : rows)
    {
        // The steps are joined with " > ", as in "Browse > open:a1 > back", to label each failure.
        const auto sequence = juce::StringArray (row.steps.data(), (int) row.steps.size()).joinIntoString (" > ");
        component.getCatalogueList().setMode (browseMode);
        component.showStartPage();

        for (const juce::String step : row.steps)
        {
            // This is the text after the first colon, empty for steps that have none.
            const auto argument = step.fromFirstOccurrenceOf (":", false, false);

            // A dynamic_cast to a reference throws std::bad_cast if the page shown cannot select
            // an asset, which ends the test with an exception.
            if (step.startsWith ("open:"))
                dynamic_cast<PluginSelector&> (*component.getContent()).selectPlugin (asset (argument));
            else if (step.startsWith ("search:"))
                component.search (argument);
            else if (step == "back")
                component.back();
            else if (step == "start")
                component.showStartPage();
            else
                sidebar.open (sidebar.findItem (step));
        }

        // Right away, and once every change of the search box has been told.
        for (const auto* when : { "at once", "settled" })
        {
            // The second pass, after pumpMessages, catches a late text-change callback from the
            // search box that would switch the page or the marked item.
            EXPECT_EQ (shownPage(), row.page) << sequence << ", " << when;
            EXPECT_EQ (chosenItems (sidebar), row.marked) << sequence << ", " << when;
            pumpMessages();
        }
    }
}

TEST_F (MainComponentTest, WithoutAdvancedFeaturesSevenItemsShowTheCountsAndTheEditorIsNoPage)
{
    auto& component = makeMainComponent();
    auto& sidebar = component.getSidebar();
    EXPECT_EQ (itemNames (sidebar).joinIntoString (","), "Browse,Installed,Updates,Purchased,Wishlist,Feedback,Settings");

    // Editor is absent from this sidebar, so choosing it directly through itemSelected must leave
    // the settings page in place.
    select ("Settings");
    component.itemSelected ("Editor");
    EXPECT_EQ (contentName(), "settings") << "no editor page";

    // The sidebar counts what the managers the application hands over hold.
    wishlist->add ("a1");
    wishlist->add ("a2");
    // The two wishlist entries show as a count in brackets after the item's name.
    EXPECT_EQ (sidebar.findItem ("Wishlist")->getText(), "Wishlist (2)");
}

TEST_F (MainComponentTest, TypingASearchShowsTheBrowseListAndEmptyingTheBoxStaysPut)
{
    auto& component = makeMainComponent();
    select ("Settings");
    // This discards the Settings page view, so the next check sees only the view the search logs.
    newPageViews();

    // Typing from Settings switches to the grid in browse mode, marks Browse and logs one
    // "/assets" view.
    typeIntoSearchBox ("glow");
    EXPECT_EQ (contentName(), "assets");
    EXPECT_EQ (component.getCatalogueList().getMode(), browseMode);
    EXPECT_TRUE (component.getSidebar().findItem ("Browse")->isSelected());
    EXPECT_EQ (newPageViews(), "/assets");

    typeIntoSearchBox ({});
    EXPECT_EQ (contentName(), "assets") << "an empty box switches nothing";
    EXPECT_EQ (newPageViews(), "");

    typeIntoSearchBox ("glow");
    select ("Settings");
    EXPECT_EQ (component.getTopBar().getSearchBox().getText(), "") << "leaving the list empties the box";

    // In the wishlist the text filters the list in place.
    select ("Wishlist");
    // This clears the Wishlist page view, so the check after typing proves that typing logged
    // none.
    newPageViews();
    typeIntoSearchBox ("neon");
    EXPECT_EQ (component.getCatalogueList().getMode(), wishlistMode);
    EXPECT_EQ (newPageViews(), "");

    // A creator link searches from anywhere.
    select ("Feedback");
    // search fills the box as well as switching to the grid, even from a page that has no list.
    component.search ("Mira Volt");
    EXPECT_EQ (contentName(), "assets");
    EXPECT_EQ (component.getTopBar().getSearchBox().getText(), "Mira Volt");
}

TEST_F (MainComponentTest, TheGridAlwaysFiltersTheModesAssetsByTheSearchBoxText)
{
    auto& component = makeMainComponent();
    // grid is the same object that getContent returns whenever the grid is shown, which each row's
    // last check compares by address.
    auto& grid = component.getCatalogueList();

    // Parsed after the grid was made, so that the grid holds them; two are on the wishlist.
    for (const auto* id : { "glow-1", "glow-2", "neon-1" })
        plugins->getOrCreatePlugin (id).first->parse (makeAssetJson ({ id }, store.server.url()));

    // Ids are sorted case-sensitively, so the check does not depend on the grid's display order.
    const auto shownIds = [&]
    {
        juce::StringArray ids;
        for (const auto& plugin : grid.getShownList())
            ids.add (plugin->getId());
        ids.sort (false);
        return ids.joinIntoString (",");
    };

    /** Steps: a click on a sidebar item, "type:" text, "open:" an asset, "unwish:" an asset,
        "start" (the start page). Each row ends on the grid. */
    const struct
    {
        // box is the search text expected at the end, mode the grid's mode and shown the sorted
        // ids. For example, Browse then typing glow leaves glow-1 and glow-2, and going on to
        // Wishlist empties the box and shows glow-1 and neon-1 unfiltered. If an asset page was
        // opened in between, the text survives and filters the wishlist down to glow-1.
        std::vector<const char*> steps;
        juce::String box;
        int mode;
        juce::String shown;
    } rows[] = {
        { { "Browse", "type:glow" }, "glow", browseMode, "glow-1,glow-2" },
        { { "Browse", "type:glow", "Wishlist" }, "", wishlistMode, "glow-1,neon-1" },
        { { "Browse", "type:glow", "open:glow-2", "Wishlist" }, "glow", wishlistMode, "glow-1" },
        { { "Wishlist", "type:glow", "unwish:glow-1" }, "glow", wishlistMode, "" },
        { { "Browse", "type:glow", "Playground" }, "", playgroundMode, "" },
        { { "Browse", "type:glow", "Browse" }, "", browseMode, "glow-1,glow-2,neon-1" },
        { { "Browse", "type:glow", "Installed", "Browse" }, "", browseMode, "glow-1,glow-2,neon-1" },
        { { "Browse", "type:glow", "open:glow-1", "Installed", "Browse" }, "glow", browseMode, "glow-1,glow-2" },
        { { "Browse", "type:glow", "start", "Browse" }, "", browseMode, "glow-1,glow-2,neon-1" },
        { { "Browse", "open:glow-1", "type:neon" }, "neon", browseMode, "neon-1" },
        { { "Browse", "open:glow-1", "type:glow", "type:" }, "", browseMode, "glow-1,glow-2,neon-1" },
        { { "Wishlist", "open:neon-1", "type:glow" }, "glow", browseMode, "glow-1,glow-2" },
    };

    for (const auto& row : rows)
    {
        const auto sequence = juce::StringArray (row.steps.data(), (int) row.steps.size()).joinIntoString (" > ");
        // Each row resets the start page and the wishlist to glow-1 and neon-1. The pump lets any
        // messages the wishlist changes posted run before the steps.
        component.showStartPage();
        wishlist->clear();
        wishlist->add ("glow-1");
        wishlist->add ("neon-1");
        pumpMessages();

        for (const juce::String step : row.steps)
        {
            const auto argument = step.fromFirstOccurrenceOf (":", false, false);

            if (step.startsWith ("type:"))
                typeIntoSearchBox (argument);
            else if (step.startsWith ("open:"))
                grid.selectPlugin (asset (argument));
            else if (step.startsWith ("unwish:"))
                wishlist->remove (argument);
            else if (step == "start")
                component.showStartPage();
            else if (auto* item = component.getSidebar().findItem (step))
                component.getSidebar().open (item);
            else
                component.itemSelected (step);  // an item that this home folder does not show
        }

        // Right away, and once every change of the box has been told.
        for (const auto* when : { "at once", "settled" })
        {
            EXPECT_EQ (component.getContent(), &grid) << sequence << ", " << when;
            EXPECT_EQ (component.getTopBar().getSearchBox().getText(), row.box) << sequence << ", " << when;
            EXPECT_EQ (grid.getMode(), row.mode) << sequence << ", " << when;
            EXPECT_EQ (shownIds(), row.shown) << sequence << ", " << when;
            pumpMessages();
        }
    }
}

TEST_F (MainComponentTest, ThePopupOverlayGoesWithTheMainComponent)
{
    makeMainComponent();
    // The overlay is one instance parented to the main component; the SafePointers let the test
    // see whether it and its content get deleted.
    juce::Component::SafePointer<PopupComponent> popup (PopupComponent::getInstance());
    ASSERT_EQ (popup->getParentComponent(), main.get());
    popup->show (std::make_unique<juce::Component>());
    juce::Component::SafePointer<juce::Component> content (popup->getContent());

    // Destroying main also destroys the overlay and whatever it was showing, so both SafePointers
    // read null.
    main.reset();
    EXPECT_EQ (popup.getComponent(), nullptr);
    EXPECT_EQ (content.getComponent(), nullptr);

    // The next window gets an overlay of its own, empty and hidden.
    makeMainComponent();
    auto* fresh = PopupComponent::getInstance();
    EXPECT_EQ (fresh->getParentComponent(), main.get());
    EXPECT_EQ (fresh->getContent(), nullptr);
    EXPECT_FALSE (fresh->isVisible());
}

TEST_F (MainComponentTest, AssetPagesKeepTheirBackHistoryAndEscapeWalksBackToTheList)
{
    auto& component = makeMainComponent();
    select ("Browse");
    newPageViews();

    component.getCatalogueList().selectPlugin (asset ("a1"));
    auto* first = dynamic_cast<DetailView*> (component.getContent());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getPlugin(), asset ("a1"));

    // The history holds one entry, the page to go back to, and selecting a1 again does not add
    // another.
    component.pluginSelected (asset ("a1"));
    EXPECT_EQ (component.getContent(), first) << "the same asset again keeps its page";
    EXPECT_EQ (component.getHistory().size(), 1u);

    first->selectPlugin (asset ("a2"));
    auto* second = dynamic_cast<DetailView*> (component.getContent());
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getPlugin(), asset ("a2"));
    // Each detail page logs a view named after its asset's id under /assets.
    EXPECT_EQ (newPageViews(), "/assets/asset-a1,/assets/asset-a2");

    // Escape walks back one page at a time, first to a1's page and then to the grid, logging those
    // views again. Once the history is empty, Escape goes unhandled and press returns false.
    EXPECT_TRUE (press (escape()));
    EXPECT_EQ (component.getContent(), first);
    EXPECT_TRUE (press (escape()));
    EXPECT_EQ (contentName(), "assets");
    EXPECT_EQ (newPageViews(), "/assets/asset-a1,/assets");
    EXPECT_TRUE (component.getHistory().empty());
    EXPECT_FALSE (press (escape())) << "nothing left to go back to";

    // The page's own back button takes the same road; a sidebar choice forgets the history.
    component.pluginSelected (asset ("a3"));
    ASSERT_NE (dynamic_cast<DetailView*> (component.getContent()), nullptr);
    dynamic_cast<DetailView*> (component.getContent())->onBack();
    EXPECT_EQ (contentName(), "assets");
    // a1 is opened again so the history is not empty when Settings is chosen.
    component.pluginSelected (asset ("a1"));
    select ("Settings");
    EXPECT_TRUE (component.getHistory().empty());
}

TEST_F (MainComponentTest, EscapeClosesAPopupFirstAndKeysAreLeftAloneUnderTheCheckout)
{
    auto& component = makeMainComponent();
    // Keys come only to a window on the screen, where Ctrl+F can give the search box the focus.
    zentrova::test::FocusWindow window;
    window.setBounds (component.getLocalBounds());
    window.addAndMakeVisible (component);
    window.show();
    // An asset page is open, so a handled Escape would show up as leaving it.
    component.pluginSelected (asset ("a1"));
    auto* popup = PopupComponent::getInstance();

    popup->show (std::make_unique<juce::Component>());
    EXPECT_TRUE (press (escape()));
    EXPECT_EQ (popup->getContent(), nullptr);
    EXPECT_NE (dynamic_cast<DetailView*> (component.getContent()), nullptr) << "the popup went, not the page";

    // JUCE treats "cmd" as Ctrl outside macOS, which is why this is Ctrl+F.
    const auto ctrlF = juce::KeyPress::createFromDescription ("cmd + f");
    // Escape with Shift, Ctrl or Alt is not treated as Escape and goes unhandled.
    for (const auto& modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (press (escape (modifier))) << modifier;
    EXPECT_TRUE (press (ctrlF));
    EXPECT_NE (dynamic_cast<DetailView*> (component.getContent()), nullptr) << "Ctrl+F only moves the focus";

    // While the order view is visible, both Ctrl+F and Escape go unhandled and the asset page
    // stays.
    orderView->setVisible (true);
    EXPECT_FALSE (press (ctrlF));
    EXPECT_FALSE (press (escape()));
    EXPECT_NE (dynamic_cast<DetailView*> (component.getContent()), nullptr);
    orderView->setVisible (false);

    // With the order view hidden again, Escape leaves the asset page for the start page it was
    // opened from.
    EXPECT_TRUE (press (escape()));
    EXPECT_EQ (contentName(), "frontpage");
}

TEST_F (MainComponentTest, AnEmptyListsButtonLeadsSignedInUsersToTheStartPageAndOthersToTheSettings)
{
    auto& component = makeMainComponent();

    // The same three lists are tried signed out and then signed in, with a token that expires an
    // hour from now.
    for (const bool signedIn : { false, true })
    {
        if (signedIn)
            user->loginWithToken ("tok-main", juce::Time::currentTimeMillis() + 3600 * 1000);

        for (const auto* item : { "Installed", "Purchased", "Updates" })
        {
            select (item);
            auto* list = dynamic_cast<BaseListView*> (component.getContent());
            ASSERT_NE (list, nullptr) << item;
            list->getEmptyStateButton().triggerClick();
            const auto expected = signedIn ? "frontpage" : "settings";
            // waitUntil allows the switch to land after the click returns; the failure message
            // names the item and the page actually shown.
            EXPECT_TRUE (waitUntil ([&] { return contentName() == expected; })) << item << " " << contentName();
        }
    }
}

TEST_F (MainComponentTest, TheSignInWizardStandsInFrontOfTheSidebarAndTheAssetsUntilItFinishes)
{
    // The fake store answers the token request with a signed-in account, which the later
    // user->login receives.
    store.server.on ("POST", "/v1/desktop/token",
                     FakeReply::json (R"({"access_token": "tok-main", "refresh_token": "r", "expires_in": 3600,
                                          "user": {"first_name": "Ann", "email": "ann@example.com"}})"));
    auto& component = makeMainComponent();
    component.showWelcome ("Session expired");
    auto* wizard = component.getWelcomeView();
    ASSERT_NE (wizard, nullptr);
    EXPECT_EQ (wizard->getMessage(), "Session expired");
    // The wizard covers the component's whole area, so the hit test below lands on it.
    EXPECT_EQ (wizard->getBounds(), component.getLocalBounds());

    // The centre of the Browse item is turned from screen coordinates into the component's own, as
    // getComponentAt expects.
    const auto browse = component.getSidebar().findItem ("Browse")->getScreenBounds().getCentre()
                        - component.getScreenPosition();
    auto* clicked = component.getComponentAt (browse);
    EXPECT_TRUE (clicked == wizard || wizard->isParentOf (clicked)) << "a click on the sidebar meets the wizard";

    // Asset selections are ignored while the wizard is up.
    component.pluginSelected (asset ("a1"));
    EXPECT_EQ (contentName(), "frontpage") << "no asset page behind the wizard";

    // The sign-in page finishes the wizard when its sign-in succeeds.
    wizard->showPage (wizard->getSignInView());
    user->login ("ann@example.com", "secret");
    // A successful sign-in removes the wizard from its parent; the wait covers an answer that
    // arrives after login returns.
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }));
    clicked = component.getComponentAt (browse);
    EXPECT_TRUE (component.getSidebar().isParentOf (clicked)) << "the sidebar answers again";
    component.pluginSelected (asset ("a1"));
    EXPECT_NE (dynamic_cast<DetailView*> (component.getContent()), nullptr);

    // Nothing here is on the screen, as in a minimised window, where the framework tells the main
    // component nothing of the wizard's leaving: a later sign-out still finds its way to a wizard.
    component.showWelcome ("Signed out");
    ASSERT_NE (component.getWelcomeView(), nullptr);
    EXPECT_EQ (component.getWelcomeView()->getParentComponent(), &component);
    EXPECT_EQ (component.getWelcomeView()->getMessage(), "Signed out");
}
