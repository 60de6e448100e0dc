#include "app/Application.h"
#include "app/MainComponent.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/WishlistManager.h"
#include "platform/SingleInstance.h"
#include "platform/SpecialFolders.h"
#include "service/AccessToken.h"
#include "service/AppDataFolder.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/demo/DemoStoreProcess.h"
#include "tests/support/ScreenClick.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/StandaloneApplication.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BuyButton.h"
#include "views/BaseListItem.h"
#include "views/BaseListView.h"
#include "views/DetailView.h"
#include "views/ListElement.h"
#include "views/NewListView.h"
#include "views/OrderView.h"
#include "views/SettingsView.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using zentrova::test::DemoStoreProcess;
using zentrova::test::ScopedVariable;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

namespace
{
constexpr const char* demoEmail = "demo@zentrova.example";
constexpr const char* demoPassword = "zentrova-demo";
constexpr const char* target7 = "resolume7_win64";
constexpr int minimumDrawnPixels = 20;
/** The demo card page's Pay button: its colour, and at least this much of it shown. */
const juce::Colour payButtonColour { 0xfff8a060 };
constexpr int payButtonPixels = 400;
/** The Cancel button of the demo store's pages. */
const juce::Colour cancelButtonColour { 0xff444444 };
constexpr int cancelButtonPixels = 400;

/** The first component of the type under the root, depth first. */
template <typename Type>
Type* findComponent (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child))
            return match;

        if (auto* inner = findComponent<Type> (*child))
            return inner;
    }

    return nullptr;
}

/** Clicks the button as the user would and returns once the click has been handled. */
void click (juce::Button& button)
{
    struct Witness : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { clicked = true; }
        bool clicked = false;
    } witness;

    // A click may take the page that holds the button away, and the button with it.
    const juce::Component::SafePointer<juce::Button> safe (&button);
    button.addListener (&witness);
    button.triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return witness.clicked; })) << button.getButtonText();

    if (safe != nullptr)
        safe->removeListener (&witness);
}

/** The presses and releases that reached a component, with the clicks the framework counted for
    each press. */
class PressWatch final : public juce::MouseListener
{
public:
    void mouseDown (const juce::MouseEvent& event) override { clicksPerPress.add (event.getNumberOfClicks()); }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    juce::Array<int> clicksPerPress;
    int releases = 0;
};

/** The framework's double-click interval as the test sets it, the usual one again at the end. */
class DoubleClickInterval final
{
public:
    /** Every press then counts alone. */
    static constexpr int none = 0;

    ~DoubleClickInterval() { juce::MouseEvent::setDoubleClickTimeout (usual); }
    void set (int milliseconds) { juce::MouseEvent::setDoubleClickTimeout (milliseconds); }

private:
    const int usual = juce::MouseEvent::getDoubleClickTimeout();
};

/** The pages a browser view finished loading. */
class FinishedPages final : public BrowserView::Listener
{
public:
    void pageFinished (const juce::String& url) override { urls.add (url); }

    bool contains (const juce::String& prefix) const
    {
        for (const auto& url : urls)
            if (url.startsWith (prefix))
                return true;

        return false;
    }

    juce::StringArray urls;
};

/** The whole program, started in this process against the demo store process as scripts/start.sh
    starts it: its HOME set up as the demo profile (a demo "Resolume Arena 7"), every service address
    at the demo store, no crash reports and no session bus, so the token stays in the test HOME. The
    store keeps its state in a file of this test's own. */
class DemoDrive : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        ASSERT_TRUE (store.waitUntilListening()) << store.getOutputLines().joinIntoString ("\n");
        zentrova::test::clearInstallState();
        forgetSignIn();
        ASSERT_TRUE (prepareDemoProfile());
        startClient();
    }

    /** The program, pointed at the store's current port. */
    void startClient()
    {
        variables.clear();

        for (const auto* name : { "ZENTROVA_API_URL", "ZENTROVA_PAGES_URL", "ZENTROVA_WEB_URL" })
            variables.push_back (std::make_unique<ScopedVariable> (name, store.getOrigin().toStdString()));

        variables.push_back (std::make_unique<ScopedVariable> ("ZENTROVA_ANALYTICS_URL", (store.getOrigin() + "/batch").toStdString()));
        variables.push_back (std::make_unique<ScopedVariable> ("ZENTROVA_CRASH_DSN", std::string()));
        variables.push_back (std::make_unique<ScopedVariable> ("DBUS_SESSION_BUS_ADDRESS", std::nullopt));
        variables.push_back (std::make_unique<ScopedVariable> ("XDG_RUNTIME_DIR", std::nullopt));
        ServiceConfig::reloadFromEnvironment();

        zentrova::test::actAsStandaloneApplication();
        application = std::make_unique<Application>();
        application->initialise ({});
        ASSERT_NE (application->getMainComponent(), nullptr);
    }

    /** Closes the program, ends the store at once and starts both again, as a second
        scripts/start.sh does. */
    void restartStoreAndClient()
    {
        application->shutdown();
        application.reset();
        store.restart();
        ASSERT_TRUE (store.waitUntilListening()) << store.getOutputLines().joinIntoString ("\n");
        startClient();
    }

    void TearDown() override
    {
        if (application != nullptr)
        {
            application->shutdown();
            application.reset();
        }

        variables.clear();
        ServiceConfig::reloadFromEnvironment();
        AccessToken::set ({});
        forgetSignIn();
        zentrova::test::clearInstallState();
    }

    /** The demo profile as scripts/demo-store.sh lays it out, made in the test HOME by the script's
        own function. */
    static bool prepareDemoProfile()
    {
        const juce::String script = "set -e; here=\"$1\"; build_dir=\"$2\"; . \"$here/scripts/demo-store.sh\"; "
                                    "demo_profile=\"$HOME\"; demo_prepare_profile";
        juce::ChildProcess run;

        if (! run.start (juce::StringArray { "bash", "-c", script, "demo-profile", ZENTROVA_SOURCE_DIR,
                                             zentrova::test::makeTempFolder ("demo-build").getFullPathName() }))
            return false;

        const auto output = run.readAllProcessOutput();
        EXPECT_EQ (run.getExitCode(), 0u) << output;
        return run.getExitCode() == 0;
    }

    /** A sign-in left by an earlier test would skip the wizard. */
    static void forgetSignIn()
    {
        auto* properties = Settings::getInstance()->getProperties();

        for (const auto* key : { Settings::emailKey, Settings::tokenKey, Settings::expiresAtKey, Settings::refreshTokenKey,
                                 Settings::firstNameKey, Settings::lastNameKey })
            properties->removeValue (key);
    }

    MainComponent& main() { return *application->getMainComponent(); }
    User& user() { return *application->getUser(); }

    /** A picture of the main window's content into the gallery, checked to be more than background. */
    void shoot (const juce::String& name)
    {
        const auto picture = zentrova::test::render (main());
        zentrova::test::saveToGallery (picture, "demo-drive-" + name);
        EXPECT_GT (zentrova::test::countNonBackgroundPixels (picture), minimumDrawnPixels) << name << " is blank";
    }

    /** The store writes a request's line once it has answered it, so the line may come a little
        after the client has read the answer. */
    bool storeLogged (const juce::String& line) const
    {
        return waitUntil ([&] { return store.getOutputLines().contains ("[demo store] " + line); });
    }

    /** The e-mail page, "next", the password page, "next": the wizard closes once signed in. */
    void signInThroughTheWizard()
    {
        ASSERT_TRUE (waitUntil ([&] { return main().getWelcomeView() != nullptr; }));
        auto& wizard = *main().getWelcomeView();
        ASSERT_EQ (wizard.getCurrentPage(), &wizard.getEmailView());
        ASSERT_TRUE (wizard.isShowing());

        wizard.getEmailView().getEmailField().setText (demoEmail, true);
        shoot ("email-page");
        click (wizard.getEmailView().getNextButton());
        ASSERT_TRUE (waitUntil ([&] { return wizard.getCurrentPage() == &wizard.getSignInView(); }, webWaitMs))
            << wizard.getEmailView().getErrorText();
        EXPECT_EQ (user().getEmail(), demoEmail);
        EXPECT_FALSE (user().isSignedIn());

        wizard.getSignInView().getPasswordField().setText (demoPassword, true);
        shoot ("password-page");
        click (wizard.getSignInView().getNextButton());
        ASSERT_TRUE (waitUntil ([&] { return main().getWelcomeView() == nullptr; }, webWaitMs))
            << wizard.getSignInView().getErrorText();
    }

    /** What a user meets on the e-mail page: its field takes the keys typed at the X server, with
        no click first. The field holds the focus once the page is on the screen, so the keys are
        typed from then on. */
    void expectTheEmailPageTakesTheKeys (const juce::String& when)
    {
        ASSERT_TRUE (waitUntil ([&] { return main().getWelcomeView() != nullptr; })) << when;
        auto& wizard = *main().getWelcomeView();
        ASSERT_TRUE (waitUntil ([&] { return wizard.getCurrentPage() == &wizard.getEmailView() && wizard.isShowing(); })) << when;
        auto& field = wizard.getEmailView().getEmailField();
        ASSERT_TRUE (waitUntil ([&] { return field.hasKeyboardFocus (false); })) << when << ": the e-mail field has no keyboard focus";
        field.clear();
        const auto typed = "typed." + when.removeCharacters (" -") + "@zentrova.example";
        zentrova::test::screenclick::typeText (typed);
        EXPECT_TRUE (waitUntil ([&] { return field.getText() == typed; })) << when << ": " << field.getText();
    }

    /** Whether the X server shows a window inside the program's window: an embedded page. */
    bool showsAPageWindow()
    {
        return ! zentrova::test::shownWindowsInside (main()).empty();
    }

    /** The paid asset's card page, shown in the checkout's web view once it finished loading. */
    OrderView* openCardPage()
    {
        waitForCatalogueAndOwnedAssets();
        const auto asset = firstUnowned ("plugin_effect", false);
        EXPECT_NE (asset, nullptr);
        auto* page = asset != nullptr ? openAssetPage (asset) : nullptr;
        auto* buy = page != nullptr ? findBuyButton (*page, asset->getPriceText()) : nullptr;

        if (buy == nullptr)
            return nullptr;

        click (buy->getInnerButton());
        auto* checkout = findComponent<OrderView> (main());
        EXPECT_NE (checkout, nullptr);

        if (checkout == nullptr || ! waitUntil ([&] { return checkout->getBrowser() != nullptr; }, webWaitMs))
            return nullptr;

        // Heard from the start: the web view may finish its own blank page before the card page.
        FinishedPages finished;
        checkout->getBrowser()->addListener (&finished);
        const auto cardPageShown = waitUntil ([&] { return finished.contains (store.getOrigin() + "/inapp/checkout/"); }, webWaitMs);
        checkout->getBrowser()->removeListener (&finished);
        EXPECT_TRUE (cardPageShown) << finished.urls.joinIntoString ("\n");
        return cardPageShown ? checkout : nullptr;
    }

    /** Loads the catalogue, then the demo account's owned list, as the program does after sign-in. */
    void waitForCatalogueAndOwnedAssets()
    {
        const auto plugins = Application::getPluginManager();
        ASSERT_TRUE (waitUntil ([&] { return plugins->hasAssets() && ! plugins->isLoading(); }, webWaitMs));
        ASSERT_TRUE (waitUntil ([&] { return ! user().getStore().isRefreshing() && ! user().getStore().getOwnedAssets().empty(); },
                                webWaitMs));
    }

    /** The first asset of the kind, free or paid, that the account does not own. */
    std::shared_ptr<Plugin> firstUnowned (const juce::String& type, bool free) const
    {
        for (const auto& plugin : Application::getPluginManager()->getPlugins())
            if (plugin->getType() == type && (plugin->getPrice() <= 0) == free && ! plugin->isOwned())
                return plugin;

        return {};
    }

    /** Types the asset's name into the search box and clicks its tile: its page opens. */
    DetailView* openAssetPage (const std::shared_ptr<Plugin>& asset)
    {
        main().getTopBar().getSearchBox().setText (asset->getName(), true);
        auto& list = main().getCatalogueList();
        const auto tileOf = [&]
        {
            for (auto* tile : list.getTiles())
                if (tile->getPlugin() == asset)
                    return tile;

            return static_cast<ListElement*> (nullptr);
        };

        EXPECT_TRUE (waitUntil ([&] { return main().getContent() == &list && tileOf() != nullptr; }, webWaitMs)) << asset->getName();

        if (tileOf() == nullptr)
            return nullptr;

        click (*tileOf());
        auto* page = dynamic_cast<DetailView*> (main().getContent());
        EXPECT_NE (page, nullptr);
        EXPECT_TRUE (page == nullptr || page->getPlugin() == asset);
        return page;
    }

    /** The page's buy button, once it shows the label. */
    BuyButton* findBuyButton (DetailView& page, const juce::String& label)
    {
        BuyButton* button = nullptr;
        EXPECT_TRUE (waitUntil ([&]
                                {
                                    button = findComponent<BuyButton> (page);
                                    return button != nullptr && button->getInnerButton().getButtonText() == label;
                                }, webWaitMs))
            << (button != nullptr ? button->getInnerButton().getButtonText() : juce::String ("no buy button"));
        return button;
    }

    /** Where the install road puts the asset's files, and that it is recorded and reaches the host. */
    void expectInstalledIntoTheDemoHost (const Plugin& asset)
    {
        const auto folderName = asset.getName().removeCharacters (" ");
        const auto pluginFolder = getPluginFolder (target7);
        EXPECT_TRUE (pluginFolder.getChildFile (folderName).getChildFile (folderName + ".dll").existsAsFile())
            << zentrova::test::treeOf (getAppDataFolder()).joinIntoString ("\n");
        EXPECT_TRUE (asset.isInstalled (target7));

        const auto database = getAppDataFolder().getChildFile ("plugins.xml");
        EXPECT_TRUE (waitUntil ([&] { return database.loadFileAsString().contains ("\"" + asset.getId() + "\""); }))
            << database.loadFileAsString();

        const auto hostPreferences = SpecialFolders::getDocumentsFolder().getChildFile ("Resolume Arena/Preferences/config.xml");
        EXPECT_TRUE (hostPreferences.loadFileAsString().contains (pluginFolder.getFullPathName()))
            << hostPreferences.loadFileAsString();
    }

    /** Double-clicks the button at the X server as a user who double-clicks every button does, the
        second press once the first click's work is done. A small bundle installs within the
        double-click interval on a quiet machine but may take longer on a busy one: the interval is
        widened for the second press only, and the first counts alone whatever came before it. */
    static void doubleClickOnScreen (juce::Button& button, const std::function<bool()>& firstDone)
    {
        PressWatch presses;
        DoubleClickInterval interval;
        button.addMouseListener (&presses, false);
        const auto point = button.getScreenBounds().getCentre();

        interval.set (DoubleClickInterval::none);
        zentrova::test::screenclick::clickAt (point);
        EXPECT_TRUE (waitUntil ([&] { return presses.releases == 1; }, webWaitMs)) << "the first click did not arrive";
        interval.set (webWaitMs);
        EXPECT_TRUE (waitUntil (firstDone, webWaitMs)) << "the first click's work did not end";
        zentrova::test::screenclick::clickAt (point);
        EXPECT_TRUE (waitUntil ([&] { return presses.releases == 2; }, webWaitMs)) << "the second click did not arrive";
        button.removeMouseListener (&presses);
        EXPECT_EQ (presses.clicksPerPress, juce::Array<int> (1, 2)) << "the framework did not hear a double-click";
    }

    /** How often the store logged the line so far. */
    int storeLines (const juce::String& line) const
    {
        const auto lines = store.getOutputLines();
        return (int) std::count (lines.begin(), lines.end(), "[demo store] " + line);
    }

    /** The sidebar's "Installed" page lists the asset with its buy button. */
    void expectOnTheInstalledPage (const std::shared_ptr<Plugin>& asset)
    {
        click (*main().getSidebar().findItem ("Installed"));
        auto* installed = dynamic_cast<BaseListView*> (main().getContent());
        ASSERT_NE (installed, nullptr);

        const auto listed = [&]
        {
            for (int i = 0; i < installed->getNumRows(); ++i)
                if (auto* row = dynamic_cast<BaseListItem*> (installed->getRow (i)); row != nullptr && row->getAsset() == asset)
                    return row->getBuyButton() != nullptr && row->getBuyButton()->getInnerButton().getButtonText() == "Installed";

            return false;
        };

        EXPECT_TRUE (waitUntil (listed)) << asset->getName();
    }

    DemoStoreProcess store { { "--state", zentrova::test::makeTempFolder ("demo-store").getChildFile ("state.json").getFullPathName() } };
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    std::unique_ptr<Application> application;
};

/** The purchase runs through the demo store's card page in a real WebKit view. */
class DemoCheckoutDrive : public DemoDrive
{
};

/** The registration runs through the demo store's register page in a real WebKit view. */
class DemoSignUpDrive : public DemoDrive
{
};
}

TEST_F (DemoDrive, SignsInThroughTheWizardThenInstallsAFreeAssetIntoTheDemoHost)
{
    signInThroughTheWizard();
    EXPECT_TRUE (user().isSignedIn());
    EXPECT_EQ (user().getFirstName(), "Demo");
    EXPECT_TRUE (storeLogged ("GET /v1/users/email/" + juce::String (demoEmail) + " 200"));
    EXPECT_TRUE (storeLogged ("POST /v1/desktop/token 200"));
    EXPECT_EQ (findComponent<BrowserView> (main()), nullptr);

    waitForCatalogueAndOwnedAssets();
    const auto asset = firstUnowned ("plugin_effect", true);
    ASSERT_NE (asset, nullptr);
    auto* page = openAssetPage (asset);
    ASSERT_NE (page, nullptr);
    auto* get = findBuyButton (*page, "FREE");
    ASSERT_NE (get, nullptr);
    shoot ("free-asset-page");

    click (get->getInnerButton());
    ASSERT_TRUE (waitUntil ([&] { return asset->isInstalled (target7); }, webWaitMs));
    EXPECT_TRUE (waitUntil ([&] { return get->getInnerButton().getButtonText() == "Installed"; }));
    expectInstalledIntoTheDemoHost (*asset);
    shoot ("free-asset-installed");
    EXPECT_TRUE (storeLogged ("POST /v1/user/orders 201"));
    EXPECT_TRUE (storeLogged ("GET /storage/app/media/downloads/<ticket>/" + asset->getSlug() + ".zip 200"));
    EXPECT_TRUE (waitUntil ([&] { return asset->isOwned(); }, webWaitMs));
    EXPECT_EQ (findComponent<BrowserView> (main()), nullptr) << "a free asset needs no checkout page";

    expectOnTheInstalledPage (asset);
    shoot ("installed-page");
}

TEST_F (DemoDrive, ADoubleClickOnInstallTryOrAPriceActsOnceAndTheAssetStaysInstalled)
{
    signInThroughTheWizard();
    waitForCatalogueAndOwnedAssets();
    const auto findAsset = [] (const std::function<bool (const Plugin&)>& fits)
    {
        for (const auto& plugin : Application::getPluginManager()->getPlugins())
            if (plugin->getType() == "plugin_effect" || plugin->getType() == "plugin_source")
                if (fits (*plugin))
                    return plugin;

        return std::shared_ptr<Plugin>();
    };

    struct Case
    {
        const char* name;
        std::shared_ptr<Plugin> asset;
        bool tryIt;
    };

    const Case cases[] = {
        { "install an owned asset", findAsset ([] (const Plugin& p) { return p.isOwned() && p.getPrice() > 0; }), false },
        { "try", findAsset ([] (const Plugin& p) { return p.isTryable() && ! p.isOwned(); }), true },
        { "a free asset's price", findAsset ([] (const Plugin& p) { return p.getPrice() <= 0 && ! p.isOwned(); }), false },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.asset, nullptr) << c.name;
        auto* page = openAssetPage (c.asset);
        ASSERT_NE (page, nullptr) << c.name;
        auto& buy = page->getBuyButton();
        const auto offered = c.tryIt ? juce::String ("Try") : c.asset->isOwned() ? juce::String ("Install") : c.asset->getPriceText();
        auto& label = c.tryIt ? page->getTryButton().getInnerButton() : buy.getInnerButton();
        ASSERT_TRUE (waitUntil ([&] { return label.isShowing() && label.getButtonText() == offered; }, webWaitMs))
            << c.name << ": " << label.getButtonText();
        const auto orders = c.asset->isOwned() || c.tryIt ? 0 : 1;
        const auto ordersBefore = storeLines ("POST /v1/user/orders 201");
        const auto installed = [&] { return ! c.asset->isInstalling() && c.asset->isInstalled (target7); };

        doubleClickOnScreen (label, installed);

        // The second click was handled with its release: an order or a removal it made has begun.
        EXPECT_FALSE (buy.isOrdering()) << c.name << ": the second click ordered again";
        EXPECT_TRUE (installed()) << c.name << ": the second click removed what the first installed";
        // The label under the resting pointer changes once the framework next tells the button
        // that the pointer is over it, which a busy machine may do a while after the click.
        const juce::String offeredNow = c.tryIt ? "uninstall" : "Remove";
        EXPECT_TRUE (waitUntil ([&] { return label.getButtonText() == offeredNow; })) << c.name << ": " << label.getButtonText();
        expectInstalledIntoTheDemoHost (*c.asset);
        shoot ("double-clicked-" + juce::String (c.name).replaceCharacter (' ', '-').removeCharacters ("'"));
        EXPECT_TRUE (waitUntil ([&] { return storeLines ("POST /v1/user/orders 201") - ordersBefore >= orders; }));
        EXPECT_EQ (storeLines ("POST /v1/user/orders 201") - ordersBefore, orders) << c.name;
    }
}

TEST_F (DemoCheckoutDrive, BuysAPaidAssetOnTheCardPageThenInstallsIt)
{
    signInThroughTheWizard();
    waitForCatalogueAndOwnedAssets();
    const auto asset = firstUnowned ("plugin_effect", false);
    ASSERT_NE (asset, nullptr);
    auto* page = openAssetPage (asset);
    ASSERT_NE (page, nullptr);
    auto* buy = findBuyButton (*page, asset->getPriceText());
    ASSERT_NE (buy, nullptr);

    click (buy->getInnerButton());
    auto* checkout = findComponent<OrderView> (main());
    ASSERT_NE (checkout, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return checkout->getBrowser() != nullptr; }, webWaitMs));
    // Heard from the start: the web view may finish its own blank page before the card page.
    FinishedPages finished;
    checkout->getBrowser()->addListener (&finished);
    const auto cardPagePrefix = store.getOrigin() + "/inapp/checkout/";
    const auto cardPageShown = waitUntil ([&] { return finished.contains (cardPagePrefix); }, webWaitMs);
    checkout->getBrowser()->removeListener (&finished);
    ASSERT_TRUE (cardPageShown) << finished.urls.joinIntoString ("\n");
    EXPECT_TRUE (checkout->isVisible());
    EXPECT_FALSE (checkout->showsForeignPage());
    EXPECT_TRUE (buy->isOrdering());
    const auto cardPage = checkout->getBrowser()->getUrl();
    EXPECT_TRUE (cardPage.toString (false).startsWith (cardPagePrefix)) << cardPage.toString (true);
    EXPECT_FALSE (asset->isOwned());

    // The card page's own form posts the payment, as a user's click on Pay sends it. The page may
    // still be painting: click once the button shows.
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::screenclick::clickColour (checkout->getBrowser()->getScreenBounds(),
                                                                                   payButtonColour, payButtonPixels); },
                            webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return ! checkout->isVisible(); }, webWaitMs));
    EXPECT_TRUE (storeLogged ("POST /inapp/checkout/" + cardPage.getSubPath().fromLastOccurrenceOf ("/", false, false) + "/pay 303"));
    ASSERT_TRUE (waitUntil ([&] { return asset->isInstalled (target7); }, webWaitMs));
    EXPECT_TRUE (waitUntil ([&] { return ! buy->isOrdering() && buy->getInnerButton().getButtonText() == "Installed"; }));
    expectInstalledIntoTheDemoHost (*asset);
    shoot ("paid-asset-installed");
    EXPECT_TRUE (storeLogged ("GET /v1/user/orders/" + cardPage.getSubPath().fromLastOccurrenceOf ("/", false, false) + " 200"));
    EXPECT_TRUE (storeLogged ("GET /storage/app/media/downloads/<ticket>/" + asset->getSlug() + ".zip 200"));
    EXPECT_TRUE (waitUntil ([&] { return asset->isOwned(); }, webWaitMs));
    expectOnTheInstalledPage (asset);
}

TEST_F (DemoDrive, TheEmailPageTakesTheKeysAtTheFirstStartAndAfterSignOut)
{
    expectTheEmailPageTakesTheKeys ("first start");
    signInThroughTheWizard();

    click (*main().getSidebar().findItem ("Settings"));
    auto* settings = dynamic_cast<SettingsView*> (main().getContent());
    ASSERT_NE (settings, nullptr);
    auto& signOut = settings->getAccountBox().getSignOutButton();
    ASSERT_TRUE (waitUntil ([&] { return signOut.isShowing(); }));
    zentrova::test::screenclick::clickAt (signOut.getScreenBounds().getCentre());
    expectTheEmailPageTakesTheKeys ("sign-out");
    EXPECT_FALSE (user().isSignedIn());
}

TEST_F (DemoDrive, ASecondStartKeepsTheSignInTheInstallsAndTheWishlist)
{
    signInThroughTheWizard();
    waitForCatalogueAndOwnedAssets();
    const auto asset = firstUnowned ("plugin_effect", true);
    ASSERT_NE (asset, nullptr);
    auto* page = openAssetPage (asset);
    ASSERT_NE (page, nullptr);
    auto* get = findBuyButton (*page, "FREE");
    ASSERT_NE (get, nullptr);
    click (get->getInnerButton());
    ASSERT_TRUE (waitUntil ([&] { return asset->isInstalled (target7); }, webWaitMs));
    const auto wished = firstUnowned ("footage", false);
    ASSERT_NE (wished, nullptr);
    application->getWishlistManager()->add (wished->getId());
    const auto assetId = asset->getId();
    const auto wishedId = wished->getId();

    restartStoreAndClient();

    // The saved token holds at the store's second run: no wizard, and the installs stay.
    EXPECT_TRUE (storeLogged ("GET /v1/user 200")) << store.getOutputLines().joinIntoString ("\n");
    EXPECT_TRUE (user().isSignedIn());
    EXPECT_EQ (main().getWelcomeView(), nullptr);
    waitForCatalogueAndOwnedAssets();
    const auto again = Application::getPluginManager()->findPlugin (assetId);
    ASSERT_NE (again, nullptr);
    expectInstalledIntoTheDemoHost (*again);
    EXPECT_TRUE (again->isOwned());
    EXPECT_TRUE (application->getWishlistManager()->contains (wishedId));
    EXPECT_TRUE (getAppDataFolder().getChildFile ("wishlist.data").loadFileAsString().contains (wishedId));
    EXPECT_FALSE (store.getOutputLines().joinIntoString ("\n").contains (" 401"));
}

TEST_F (DemoSignUpDrive, TheRegisterPagesCancelLeadsBackToTheEmailPageWhichTakesTheKeys)
{
    ASSERT_TRUE (waitUntil ([&] { return main().getWelcomeView() != nullptr; }));
    auto& wizard = *main().getWelcomeView();
    wizard.getEmailView().getEmailField().setText ("new.user@zentrova.example", true);
    click (wizard.getEmailView().getNextButton());
    ASSERT_TRUE (waitUntil ([&] { return wizard.getCurrentPage() == &wizard.getSignUpView(); }, webWaitMs))
        << wizard.getEmailView().getErrorText();
    auto* registration = wizard.getSignUpView().getBrowser();
    ASSERT_NE (registration, nullptr);

    // The page may still be painting: click once its Cancel shows.
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::screenclick::clickColour (registration->getScreenBounds(), cancelButtonColour,
                                                                                   cancelButtonPixels); },
                            webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return wizard.getCurrentPage() == &wizard.getEmailView(); }, webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return ! showsAPageWindow(); })) << "the register page stays over the e-mail page";

    expectTheEmailPageTakesTheKeys ("the register page's Cancel");

    // A click on the field keeps it.
    auto& field = wizard.getEmailView().getEmailField();
    field.clear();
    zentrova::test::screenclick::clickAt (field.getScreenBounds().getCentre());
    ASSERT_TRUE (waitUntil ([&] { return field.hasKeyboardFocus (false); })) << "the click did not reach the e-mail field";
    zentrova::test::screenclick::typeText ("typed@zentrova.example");
    EXPECT_TRUE (waitUntil ([&] { return field.getText() == "typed@zentrova.example"; })) << field.getText();
    EXPECT_FALSE (user().isSignedIn());
}

TEST_F (DemoCheckoutDrive, PayWithTheStoreStoppedShowsTheErrorPanelWhoseCloseEndsThePurchase)
{
    signInThroughTheWizard();
    auto* checkout = openCardPage();
    ASSERT_NE (checkout, nullptr);
    ASSERT_TRUE (showsAPageWindow());

    store.stop();
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::screenclick::clickColour (checkout->getBrowser()->getScreenBounds(),
                                                                                   payButtonColour, payButtonPixels); },
                            webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return checkout->getErrorPanel() != nullptr; }, webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return ! showsAPageWindow(); })) << "the failed page stays over the error panel";
    shoot ("pay-with-the-store-stopped");

    zentrova::test::screenclick::clickAt (checkout->getErrorPanel()->getCloseButton().getScreenBounds().getCentre());
    EXPECT_TRUE (waitUntil ([&] { return ! checkout->isVisible(); }, webWaitMs));
}

TEST_F (DemoCheckoutDrive, PayWithTheStorePausedShowsTheCancelBarWhoseClickEndsThePurchase)
{
    signInThroughTheWizard();
    auto* checkout = openCardPage();
    ASSERT_NE (checkout, nullptr);
    ASSERT_TRUE (showsAPageWindow());

    // The store takes the payment's request and never answers it: the card page stays as it was.
    ASSERT_TRUE (store.pause());
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::screenclick::clickColour (checkout->getBrowser()->getScreenBounds(),
                                                                                   payButtonColour, payButtonPixels); },
                            webWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return checkout->getCancelButton().isShowing(); }, webWaitMs)) << "no way out while the store does not answer";
    shoot ("pay-with-the-store-paused");

    zentrova::test::screenclick::clickAt (checkout->getCancelButton().getScreenBounds().getCentre());
    EXPECT_TRUE (waitUntil ([&] { return ! checkout->isVisible(); }, webWaitMs));
    EXPECT_TRUE (waitUntil ([&] { return ! showsAPageWindow(); })) << "the page stays on the screen";
    ASSERT_TRUE (store.resume());
}
