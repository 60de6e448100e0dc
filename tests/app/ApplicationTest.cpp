/*
 * Runs the whole application in-process against the fake store, with a keyring that never answers
 * and a quit that only counts. The tests cover the quit prompts, the video engine start, the
 * commands, host changes, deep links, the sidebar marker, the editor's child windows, failed
 * installs, orders, owned assets, discounts and sign-in. SetUp clears earlier state, writes two
 * host configs and serves the catalogue. Each test then calls start() or
 * startAndWaitForTheCatalogue(). TearDown shuts the application down before it releases stalled
 * replies, pumps messages and clears the state again.
 */
#include "app/Application.h"

#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "catalogue/PriceText.h"
#include "platform/VideoEngine.h"
#include "service/AppDataFolder.h"
#include "service/GoogleAnalyticsDestination.h"
#include "service/Settings.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ChildWindows.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/StandaloneApplication.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/StoreTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FlashMessage.h"
#include "views/DetailView.h"
#include "views/NewListView.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

using namespace zentrova::test;

namespace
{
// Opens the page of asset a1 from the catalogue served below.
constexpr const char* deepLink = "zentrova://assets/asset-a1";
// Where the fake server serves a1's bundle, in the tests that serve one.
constexpr const char* bundlePath = "/bundles/a1/1.0";

/** Counts the catalogue answers; registered after the application, it hears each one first, and
    the application's reaction has run when the message loop returns to the test. */
class CatalogueAnswers : public PluginManager::Listener
{
public:
    // The ternary picks which counter to increment, so each answer bumps exactly one of the two.
    void catalogueLoaded (bool ok) override { ++(ok ? succeeded : failed); }

    int succeeded = 0, failed = 0;
};

/** Counts the answers about the owned assets. */
class StoreAnswers : public StoreListener
{
public:
    void storeChanged (const juce::StringArray&, const juce::StringArray&, const juce::StringArray&) override { ++count; }

    size_t count = 0;
};

/** Counts the profiles the user received. */
class ProfileAnswers : public User::Listener
{
public:
    void profileChanged() override { ++count; }

    int count = 0;
};

/** The application object run in-process, as the framework would run it, against the fake store:
    hosts Arena 7 and Arena 6 in Documents, a catalogue of two assets, a keyring that never answers
    and a quit that only counts. */
class ApplicationTest : public ::testing::Test
{
protected:
    // Each step clears something a previous test may have left, so tests can run in any order.
    void SetUp() override
    {
        ignoreXErrors();
        clearInstallState();
        forgetSignIn();
        // Removed so that events saved by an earlier run are not sent in this test.
        GoogleAnalyticsDestination::getDefaultSavedEventsFile().deleteFile();
        // Two host versions are set up, 7 and 6, so a test can switch the active host.
        writeHostConfig ("Resolume Arena", hostConfigXml (7));
        writeHostConfig ("Resolume Arena 6", hostConfigXml (6));
        serveCatalogue();
    }

    void TearDown() override
    {
        // app is null when a test failed before calling start().
        if (app != nullptr)
        {
            // answers is destroyed before the plugin manager, which the application hands out as a
            // shared pointer, so it is removed first to leave no dangling listener.
            plugins()->removeListener (&answers);
            app->shutdown();
            app.reset();
        }

        trail.reset();
        // Lets any reply held back by stallAfter finish, so no server thread stays blocked after
        // the test.
        store.server.releaseStalls();
        // Runs the messages still queued before the state is cleared.
        pumpMessages();
        forgetSignIn();
        setAdvancedFeatures (false);
        clearInstallState();
    }

    /** A sign-in that an earlier run left in the settings file. */
    static void storeSignIn()
    {
        auto* properties = Settings::getInstance()->getProperties();
        properties->setValue (Settings::tokenKey, "tok-app");
        // Expires one hour from now: 3600 * 1000 = 3,600,000 ms ahead.
        properties->setValue (Settings::expiresAtKey, juce::Time::currentTimeMillis() + 3600 * 1000);
        properties->setValue (Settings::emailKey, "ann@example.com");
    }

    void serveCatalogue (int status = 200)
    {
        AssetRecipe first { "a1" };
        // Price 1999; the discount test takes 500 off it to give 1499.
        first.price = 1999;
        store.server.on ("GET", FakeStore::cataloguePath,
                         FakeReply::json (makeCatalogueReply ({ first, { "a2" } }, store.server.url()), status));
    }

    void start (const juce::String& commandLine = {})
    {
        // Records where the log ends now, so logContains looks only at what this start writes.
        logStart = logFile().getSize();
        trail = std::make_unique<BreadcrumbTrail>();
        auto keyring = std::make_unique<FakeKeyring>();
        // An unavailable keyring keeps the token out of any system store.
        keyring->available = false;

        Application::Surroundings surroundings;
        surroundings.keyring = std::move (keyring);
        // Counts the quit instead of ending the loop, so the test keeps running and can check
        // quits.
        surroundings.quitLoop = [this] { ++quits; };
        actAsStandaloneApplication();
        app = std::make_unique<Application> (std::move (surroundings));
        app->initialise (commandLine);
        // Added after initialise, so the application's own listener hears each answer first.
        plugins()->addListener (&answers);
    }

    void startAndWaitForTheCatalogue (const juce::String& commandLine = {})
    {
        start (commandLine);
        // Either answer counts, so tests that serve a failing catalogue still get past the start.
        ASSERT_TRUE (waitUntil ([&] { return answers.succeeded + answers.failed == 1; }));
    }

    static std::shared_ptr<PluginManager> plugins() { return Application::getPluginManager(); }
    static std::shared_ptr<Plugin> asset (const juce::String& id) { return plugins()->findPlugin (id); }
    MainComponent& mainComponent() const { return *app->getMainComponent(); }

    juce::String contentName() const
    {
        auto* content = mainComponent().getContent();
        return content != nullptr ? content->getName() : juce::String();
    }

    static juce::File logFile() { return getAppDataFolder().getChildFile ("logs").getChildFile ("Zentrova.log"); }

    /** Waits until the log file holds the line among what this test's application wrote. */
    bool logContains (const juce::String& line) const
    {
        return waitUntil ([&]
                          {
                              // Flushed first, since lines still buffered in the logger are not
                              // yet in the file.
                              spdlog::default_logger()->flush();
                              juce::MemoryBlock bytes;
                              logFile().loadFileAsData (bytes);
                              // jmin covers a log that shrank below logStart: with logStart 1000
                              // and a 400-byte file, the search starts at 400 and sees nothing.
                              const auto written = juce::jmin ((size_t) logStart, bytes.getSize());
                              return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + written,
                                                             (int) (bytes.getSize() - written)).contains (line);
                          });
    }

    bool analyticsContains (const juce::String& text) const
    {
        return waitUntil ([&] { return store.analyticsHits().contains (text); });
    }

    size_t catalogueRequests() const { return store.countRequests ("GET", FakeStore::cataloguePath); }

    void startInstall (const juce::String& id)
    {
        auto plugin = asset (id);
        ASSERT_NE (plugin, nullptr);
        // Installs the first bundle the asset lists.
        plugin->install (plugin->getBundles()[0]);
    }

    FakeStore store;
    std::unique_ptr<BreadcrumbTrail> trail;
    std::unique_ptr<Application> app;
    CatalogueAnswers answers;
    int quits = 0;
    juce::int64 logStart = 0;
};
}

TEST_F (ApplicationTest, QuittingWhileADownloadRunsAsksAndCancelKeepsTheWindowAndTheDownload)
{
    storeSignIn();
    startAndWaitForTheCatalogue();
    auto bundle = StoreTest::bundleArchive ("a1");
    // The server sends half the archive and then holds back the rest until released.
    bundle.stallAfter = bundle.body.size() / 2;
    store.server.on ("GET", bundlePath, bundle);
    startInstall ("a1");
    // The server holding the rest back says nothing of what reached the archive: the quit below
    // must find half an archive on the disk.
    ASSERT_TRUE (waitUntil ([&] { return store.server.stalled() == 1 && asset ("a1")->getDownloadedBytes() > 0; }));

    FakePrompter prompter;
    // false answers the first box as a cancel.
    prompter.answers = { false };
    app->getMainWindow()->closeButtonPressed();
    // The close button asks exactly once while the download runs.
    ASSERT_EQ (prompter.boxes.size(), 1u);
    EXPECT_EQ (prompter.boxes[0].title, "Still downloading...");
    EXPECT_EQ (prompter.boxes[0].message, "Zentrova is currently downloading something. Sure you want to quit?");
    EXPECT_TRUE (prompter.boxes[0].question);
    pumpMessages();
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (app->getMainWindow()->isVisible());
    EXPECT_TRUE (asset ("a1")->isInstalling());
    EXPECT_EQ (store.server.stalled(), 1) << "the download goes on";

    // A quit asked for by the system prompts again; this time the window is hidden and the quit
    // goes through.
    app->systemRequestedQuit();
    EXPECT_EQ (prompter.boxes.size(), 2u);
    EXPECT_FALSE (app->getMainWindow()->isVisible());
    ASSERT_TRUE (waitUntil ([&] { return quits == 1; }));
    EXPECT_TRUE (trail->read().contains ("app: System requested exist"));

    // What the framework does once the loop has ended.
    plugins()->removeListener (&answers);
    // Shutting down mid-download must leave neither a partial archive nor a record of a1.
    app->shutdown();
    app.reset();
    EXPECT_TRUE (getAppDataFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "download*").isEmpty())
        << "no half archive stays behind";
    EXPECT_FALSE (getAppDataFolder().getChildFile ("plugins.xml").loadFileAsString().contains ("a1"));
}

TEST_F (ApplicationTest, NoDownloadQuitsWithoutAsking)
{
    startAndWaitForTheCatalogue();
    FakePrompter prompter;
    // With no download running, no box is shown and the quit goes straight through.
    app->systemRequestedQuit();
    EXPECT_TRUE (prompter.boxes.empty());
    EXPECT_TRUE (waitUntil ([&] { return quits == 1; }));
}

TEST_F (ApplicationTest, StartsTheVideoEngineAtStartUp)
{
    // The fake store's front page has no video tile: only the start-up itself starts the engine.
    auto& engine = VideoEngine::getInstance();
    start();
    // Checked right after start, before any page could start the engine.
    EXPECT_NE (engine.getState(), VideoEngine::State::idle);
    // webWaitMs gives the engine longer than the default wait.
    ASSERT_TRUE (waitUntil ([&] { return engine.getState() != VideoEngine::State::starting; }, zentrova::test::webWaitMs));
    EXPECT_EQ (engine.getState(), VideoEngine::State::ready) << engine.getError();
}

TEST_F (ApplicationTest, CarriesItsFourCommands)
{
    startAndWaitForTheCatalogue();
    auto* commands = app->getCommandManager();
    // The expected ids, in the order that getAllCommands lists them.
    const struct
    {
        int id;
        const char* name;
    } expected[] = { { 100, "Show login" }, { 101, "Show stop resolume" }, { 200, "Refresh plugins" }, { 300, "Check for updates" } };

    juce::Array<juce::CommandID> ids;
    app->getAllCommands (ids);
    ASSERT_EQ (ids.size(), 4);

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (ids[(int) i], expected[i].id);
        const auto* info = commands->getCommandForID (expected[i].id);
        ASSERT_NE (info, nullptr) << expected[i].name;
        EXPECT_EQ (info->shortName, expected[i].name);
        EXPECT_EQ (info->categoryName, "app");
        EXPECT_TRUE (info->defaultKeypresses.isEmpty());
    }

    // Both show commands report that they were handled.
    EXPECT_TRUE (commands->invokeDirectly (Application::showLoginCommand, false));
    EXPECT_TRUE (commands->invokeDirectly (Application::showStopResolumeCommand, false));
    // The last child component is the one drawn on top.
    auto* panel = mainComponent().getChildComponent (mainComponent().getNumChildComponents() - 1);
    EXPECT_NE (dynamic_cast<ConfigureView*> (panel), nullptr) << "the host set-up panel lies on top";
    // An id the application does not carry is not handled.
    EXPECT_FALSE (commands->invokeDirectly (999, false));
}

TEST_F (ApplicationTest, AHostChangeAsksForTheCatalogueAgainAndLeavesItsTrail)
{
    startAndWaitForTheCatalogue();
    auto* applications = Application::getApplicationManager();
    ASSERT_NE (applications->getActiveApplication(), nullptr);
    EXPECT_EQ (applications->getActiveApplication()->getDeploymentTarget(), "resolume7_win64");
    // Drops the breadcrumbs of the start, so the next readNew holds only those of the host change.
    trail->readNew();

    const auto arena6 = applications->getApplication ("arena6");
    ASSERT_NE (arena6, nullptr);
    applications->setActiveApplication (arena6);
    EXPECT_TRUE (waitUntil ([&] { return answers.succeeded == 2; }));
    // Two requests: one at start-up and one for the host change.
    EXPECT_EQ (catalogueRequests(), 2u);
    EXPECT_EQ (trail->readNew().joinIntoString ("|"), "event: Application set to " + arena6->getName() + "|req: Plugins loaded");
    EXPECT_TRUE (logContains ("active application: " + arena6->getName() + ", scope: resolume6_win64"));

    // Clearing the host also asks for the catalogue again, which gives the third answer.
    applications->setActiveApplication (nullptr);
    EXPECT_TRUE (waitUntil ([&] { return answers.succeeded == 3; }));
    EXPECT_TRUE (logContains ("active application cleared"));
}

TEST_F (ApplicationTest, ALinkWaitsForTheCatalogueAndIsServedOnceByTheFirstGoodAnswer)
{
    storeSignIn();
    // A 500 makes the first catalogue answer fail, so the link given at start-up stays pending.
    serveCatalogue (500);
    startAndWaitForTheCatalogue (deepLink);
    EXPECT_EQ (answers.failed, 1);
    EXPECT_EQ (app->getPendingDeepLink(), deepLink);
    EXPECT_TRUE (trail->read().contains ("req: Plugins failed to load"));
    EXPECT_EQ (contentName(), "frontpage");

    // The next answer succeeds, so the refresh below serves the pending link.
    serveCatalogue();
    trail->readNew();
    app->getCommandManager()->invokeDirectly (Application::refreshPluginsCommand, false);
    ASSERT_TRUE (waitUntil ([&] { return answers.succeeded == 1; }));
    auto* page = dynamic_cast<DetailView*> (mainComponent().getContent());
    ASSERT_NE (page, nullptr) << contentName();
    EXPECT_EQ (page->getPlugin(), asset ("a1"));
    EXPECT_EQ (app->getPendingDeepLink(), "");
    EXPECT_TRUE (trail->readNew().contains ("req: Plugins loaded"));

    // Once the link is served and the page left, a later answer must not open it again.
    mainComponent().showStartPage();
    app->getCommandManager()->invokeDirectly (Application::refreshPluginsCommand, false);
    ASSERT_TRUE (waitUntil ([&] { return answers.succeeded == 2; }));
    EXPECT_EQ (contentName(), "frontpage") << "a served link is not served again";

    // A second start's link is served at once while the catalogue is there; one for no known asset waits.
    app->anotherInstanceStarted ("\"zentrova://assets/asset-a2\"");
    ASSERT_NE (dynamic_cast<DetailView*> (mainComponent().getContent()), nullptr);
    EXPECT_EQ (dynamic_cast<DetailView*> (mainComponent().getContent())->getPlugin(), asset ("a2"));
    // a9 is in no catalogue answer, so its link waits.
    app->anotherInstanceStarted ("zentrova://assets/asset-a9");
    EXPECT_EQ (app->getPendingDeepLink(), "zentrova://assets/asset-a9");
}

TEST_F (ApplicationTest, ALinkedAssetPageIsMarkedByNoSidebarItemAndGoingBackMarksThePageBeforeIt)
{
    // Where the marker rests when it marks no item, beside the logo.
    const juce::Rectangle<int> restingMarker { 0, 10, 4, 50 };
    // The editor's box about its missing plug-in goes to the fake, not onto the screen.
    FakePrompter prompter;
    // Turned on so that the sidebar has an "Editor" item for the first case.
    setAdvancedFeatures (true);
    storeSignIn();
    startAndWaitForTheCatalogue();
    auto& main = mainComponent();
    auto& sidebar = main.getSidebar();

    const struct
    {
        const char* shown;
        const char* item;         ///< clicked in the sidebar first; "" stays on the start page
        const char* openedAsset;  ///< then opened from the list shown; "" for none
    } cases[] = {
        { "the shader editor", "Editor", "" },
        { "the settings page", "Settings", "" },
        { "the installed list", "Installed", "" },
        { "the browse list", "Browse", "" },
        { "an asset page opened from the browse list", "Browse", "a2" },
        { "the start page", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        main.showStartPage();

        // findItem finds nothing for "", so that case stays on the start page.
        if (auto* item = sidebar.findItem (c.item))
            sidebar.open (item);

        // asset("") finds nothing, so only the case naming an asset opens one.
        if (asset (c.openedAsset) != nullptr)
            main.getCatalogueList().selectPlugin (asset (c.openedAsset));

        auto* shownBefore = main.getContent();
        ASSERT_EQ (chosenItems (sidebar), c.item);

        app->anotherInstanceStarted (deepLink);
        auto* linked = dynamic_cast<DetailView*> (main.getContent());
        ASSERT_NE (linked, nullptr);
        EXPECT_EQ (linked->getPlugin(), asset ("a1"));
        EXPECT_EQ (chosenItems (sidebar), "") << "the linked page is no page of an item";
        // The marker moves over time, so its resting place is awaited rather than checked at once.
        EXPECT_TRUE (waitUntil ([&] { return sidebar.getMarker().getBounds() == restingMarker; }))
            << sidebar.getMarker().getBounds().toString();

        main.back();
        EXPECT_EQ (main.getContent(), shownBefore);
        EXPECT_EQ (chosenItems (sidebar), c.item) << "the page before the link is marked again";
        const auto* item = sidebar.findItem (c.item);
        // The start page marks no item, so its marker goes back to the resting place.
        const auto markerHome = item != nullptr ? item->getBounds() : restingMarker;
        EXPECT_TRUE (waitUntil ([&] { return sidebar.getMarker().getBounds() == markerHome; }))
            << sidebar.getMarker().getBounds().toString();
    }
}

TEST_F (ApplicationTest, LeavingTheShaderEditorTakesItsRenderingWindowOutOfTheMainWindow)
{
    // The editor's box about its missing plug-in goes to the fake, not onto the screen.
    FakePrompter prompter;
    setAdvancedFeatures (true);
    startAndWaitForTheCatalogue();
    auto& sidebar = mainComponent().getSidebar();
    // The native handle is taken as the X window id that countChildWindows queries.
    const auto window = (unsigned long) app->getMainWindow()->getPeer()->getNativeHandle();
    const auto withoutEditor = countChildWindows (window);
    // -1 would mean the X query failed, and the counts below would prove nothing.
    ASSERT_GE (withoutEditor, 0);

    // Shown and left again and again: for two other pages, then for the start page.
    for (const auto* next : { "Settings", "Browse" })
    {
        SCOPED_TRACE (next);
        sidebar.open (sidebar.findItem ("Editor"));
        // The editor's rendering window shows up as an extra child of the main window.
        ASSERT_TRUE (waitUntil ([&] { return countChildWindows (window) > withoutEditor; }, webWaitMs))
            << "the editor's compile check renders in a window of its own";

        sidebar.open (sidebar.findItem (next));
        // Leaving for another page must remove that child again.
        EXPECT_TRUE (waitUntil ([&] { return countChildWindows (window) == withoutEditor; }))
            << countChildWindows (window) << " windows, " << withoutEditor << " without the editor";
    }

    sidebar.open (sidebar.findItem ("Editor"));
    ASSERT_TRUE (waitUntil ([&] { return countChildWindows (window) > withoutEditor; }, webWaitMs));
    mainComponent().showStartPage();
    EXPECT_TRUE (waitUntil ([&] { return countChildWindows (window) == withoutEditor; }));
}

TEST_F (ApplicationTest, AFailedInstallRaisesAFlashAndAnAnalyticsErrorUnlessTheUserCancelled)
{
    startAndWaitForTheCatalogue();
    auto* flash = FlashMessage::getInstance();
    // Snapshot of the flash queue and banner, to show that the two calls below change neither.
    const auto queued = flash->getNumQueued();
    const auto* current = flash->getBanner().getCurrent();

    ASSERT_NE (asset ("a2"), nullptr) << "the catalogue answered " << answers.succeeded << " times, failed " << answers.failed;
    app->installFinished (asset ("a2"), nullptr, {});
    // The cancel text goes to the log and analytics but raises no flash.
    app->installFinished (asset ("a2"), nullptr, "Canceled by user.");
    EXPECT_EQ (flash->getNumQueued(), queued);
    EXPECT_EQ (flash->getBanner().getCurrent(), current) << "a cancel raises no flash";
    EXPECT_TRUE (logContains ("failed to install: Asset a2 reason: Canceled by user."));
    EXPECT_TRUE (analyticsContains ("ea=install&el=Canceled by user."));

    // A 500 for the bundle makes the download fail and raises the flash.
    store.server.on ("GET", bundlePath, FakeReply::text ("gone", "text/plain", 500));
    startInstall ("a1");
    ASSERT_TRUE (waitUntil ([&] { return flash->getBanner().getText() == "Failed to install Asset a1"; }));
    EXPECT_TRUE (logContains ("failed to install: Asset a1 reason: Failed to download bundle."));
    EXPECT_TRUE (analyticsContains ("ea=install&el=Failed to download bundle."));
}

TEST_F (ApplicationTest, ACompletedOrderInstallsTheBundleOnceAndAFailedOneOnlyCounts)
{
    storeSignIn();
    startAndWaitForTheCatalogue();
    store.server.on ("GET", bundlePath, StoreTest::bundleArchive ("a1"));
    const auto order = [] (const char* status, const char* assetId)
    {
        // Builds an order with one asset and the given status, as the order JSON gives it.
        return Order::fromVar (juce::JSON::parse (juce::String (R"({"id": "o1", "status": ")") + status
                                                  + R"(", "assets": [{"id": ")" + assetId + R"(", "name": "A"}]})"));
    };

    const struct
    {
        const char* status;
        const char* assetId;
        const char* message;
        size_t storeRefreshes, downloads;
    } cases[] = {
        { "completed", "a1", "Payment declined", 0, 0 },
        { "pending", "a1", "", 0, 0 },
        { "completed", "zz", "", 0, 0 },
        { "completed", "a1", "", 1, 1 },
        { "completed", "a1", "", 1, 0 },  // installed by the case before
    };

    StoreAnswers storeAnswers;
    auto& ownedAssets = app->getUser()->getStore();
    ownedAssets.addListener (&storeAnswers);

    for (const auto& c : cases)
    {
        const auto answered = storeAnswers.count;
        const auto downloads = store.countRequests ("GET", bundlePath);
        app->orderClosed (order (c.status, c.assetId), c.message);
        // Waits for both, so a refresh or install that is still running is counted before the
        // checks.
        ASSERT_TRUE (waitUntil ([&] { return ! asset ("a1")->isInstalling() && storeAnswers.count >= answered + c.storeRefreshes; }));
        EXPECT_EQ (storeAnswers.count - answered, c.storeRefreshes) << c.status << c.message;
        EXPECT_EQ (store.countRequests ("GET", bundlePath) - downloads, c.downloads) << c.status << c.message;
    }

    ownedAssets.removeListener (&storeAnswers);
    EXPECT_NE (asset ("a1")->getInstalledBundle ("resolume7_win64"), nullptr);
    // The declined payment of the first case is sent as an order event.
    EXPECT_TRUE (analyticsContains ("ea=order&el=Payment declined"));
}

TEST_F (ApplicationTest, OwnedAssetsAreMarkedNamedAndFetchedWhenTheCatalogueLacksThem)
{
    store.server.on ("GET", FakeStore::storePath, FakeReply::json (R"({"data": [{"id": "a1", "name": "Asset a1"}, {"id": "z9", "name": "Zed"}]})"));
    // z9 is not in the catalogue and its own request gets a 404, yet it still shows up owned, with
    // the name from the store list.
    store.server.on ("GET", "/v1/user/assets/z9", FakeReply::json ("{}", 404));
    storeSignIn();
    startAndWaitForTheCatalogue();

    ASSERT_TRUE (waitUntil ([&] { return store.countRequests ("GET", "/v1/user/assets/z9") == 1; }));
    const auto missing = asset ("z9");
    ASSERT_NE (missing, nullptr);
    EXPECT_TRUE (missing->isOwned());
    EXPECT_EQ (missing->getName(), "Zed");
    EXPECT_TRUE (asset ("a1")->isOwned());
    EXPECT_FALSE (asset ("a2")->isOwned());
    // The last request asked for z9 with these related records included.
    EXPECT_EQ (store.server.requests().back().rawQuery, "include=tags,bundles,bundles.scopes,author");
    EXPECT_TRUE (trail->read().contains ("event: Store changed"));

    // The next store list owns only a2, so a1 stops being owned.
    store.server.on ("GET", FakeStore::storePath, FakeReply::json (R"({"data": [{"id": "a2", "name": "Asset a2"}]})"));
    Application::getCurrent()->getUser()->getStore().refresh();
    ASSERT_TRUE (waitUntil ([&] { return asset ("a2")->isOwned(); }));
    EXPECT_FALSE (asset ("a1")->isOwned());
}

TEST_F (ApplicationTest, TheUsersDiscountsAndRatingsReachTheCatalogueOnceAfterEachAnswer)
{
    store.server.on ("GET", FakeStore::profilePath,
                     FakeReply::json (R"({"first_name": "Ann", "email": "ann@example.com",
                                          "discounts": [{"type": "fixed", "value": 500, "asset": {"id": "a1"}}],
                                          "ratings": [{"asset_id": "a2", "rating": 4, "description": "Lovely"}]})"));
    storeSignIn();
    start();
    ProfileAnswers profiles;
    auto user = app->getUser();
    user->addListener (&profiles);
    // Waits for both the catalogue and the first profile to arrive.
    ASSERT_TRUE (waitUntil ([&] { return answers.succeeded == 1 && profiles.count == 1; }));

    const auto expectDiscounted = [&] (const char* after)
    {
        // Still 1499 after every answer, not 999, so the discount is applied once and not stacked.
        EXPECT_EQ (asset ("a1")->getPrice(), 1499) << after;
        EXPECT_EQ (asset ("a1")->getPriceText(), formatPrice (1499)) << after;
        EXPECT_EQ (asset ("a2")->getUserRating().rating, 4.0f) << after;
        EXPECT_EQ (asset ("a2")->getUserRating().description, "Lovely") << after;
    };

    expectDiscounted ("the first answers");
    app->getCommandManager()->invokeDirectly (Application::refreshPluginsCommand, false);
    ASSERT_TRUE (waitUntil ([&] { return answers.succeeded == 2; }));
    expectDiscounted ("a catalogue answer");
    user->fetchProfile();
    ASSERT_TRUE (waitUntil ([&] { return profiles.count == 2; }));
    expectDiscounted ("a second profile");
    user->removeListener (&profiles);
}

TEST_F (ApplicationTest, SigningInSendsTheStatisticsAndSigningOutBringsBackTheWizard)
{
    store.server.on ("POST", "/v1/desktop/token",
                     FakeReply::json (R"({"access_token": "tok-app", "refresh_token": "r", "expires_in": 3600,
                                          "user": {"first_name": "Ann", "email": "ann@example.com"}})"));
    startAndWaitForTheCatalogue();
    ASSERT_NE (mainComponent().getWelcomeView(), nullptr) << "nobody signed in at the start";
    trail->readNew();

    auto user = app->getUser();
    auto* wizard = mainComponent().getWelcomeView();
    wizard->showPage (wizard->getSignInView());
    // The sign-in page is shown first, as a user would reach it, before logging in.
    user->login ("ann@example.com", "secret");
    // Signing in sends the statistics exactly once.
    ASSERT_TRUE (waitUntil ([&] { return store.countRequests ("POST", FakeStore::statsPath) == 1; }));
    EXPECT_TRUE (waitUntil ([&] { return mainComponent().getWelcomeView() == nullptr; }));
    EXPECT_TRUE (trail->readNew().contains ("auth: User logged in"));

    user->logout();
    ASSERT_TRUE (waitUntil ([&] { return ! user->isSignedIn(); }));
    EXPECT_TRUE (trail->readNew().contains ("auth: User logged out"));
    ASSERT_NE (mainComponent().getWelcomeView(), nullptr);
    // After logout the wizard comes back with an empty message.
    EXPECT_EQ (mainComponent().getWelcomeView()->getMessage(), "");
}
