/*
 * Builds the program's long-lived managers in an order where each one exists before anything that
 * takes it, shows the main window, and then answers the managers' events as their listener. A deep
 * link, from the first start or a later one, opens at once when the catalogue already has assets.
 * Otherwise it waits in pendingDeepLink until catalogueLoaded tries it again. Two flags,
 * catalogueAnswered and storeReceived, hold back the fetch of owned assets' details until both
 * answers are in, whichever comes last. shutdown and the destructor each take things down in their
 * own fixed order.
 */
#include "app/Application.h"

#include "app/DeepLink.h"
#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "platform/QuitSignals.h"
#include "platform/SecretServiceKeyring.h"
#include "platform/SingleInstance.h"
#include "platform/VideoEngine.h"
#include "platform/WindowFront.h"
#include "platform/XEventQueueWatch.h"
#include "service/CrashReporting.h"
#include "service/Endpoints.h"
#include "service/Logging.h"
#include "service/ProductInfo.h"
#include "service/RequestPool.h"
#include "service/Settings.h"
#include "service/Version.h"
#include "service/Zentrolytics.h"
#include "ui/BadgeImageCache.h"
#include "ui/FlashMessage.h"
#include "ui/HostSetup.h"
#include "ui/ImageCacheFolder.h"
#include "ui/Prompter.h"
#include "update/Twinkle.h"
#include "views/OrderView.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace
{
// Applied to the shared request pool during initialise.
constexpr int requestTimeoutMs = 15000;
constexpr int percent = 100;
constexpr int hostVersionComponents = 3;
constexpr const char* commandCategory = "app";
constexpr const char* webViewBackground = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
constexpr const char* webViewBackgroundValue = "FF151515";
constexpr const char* appCompany = "Kelvanix";
constexpr const char* singleAssetIncludes = "tags,bundles,bundles.scopes,author";
// Compared exactly with an install's failure message: a cancel by the user is still logged, but no
// banner is shown for it.
constexpr const char* cancelledByUser = "Canceled by user.";
constexpr const char* quitTitle = "Still downloading...";
constexpr const char* quitMessage = "Zentrova is currently downloading something. Sure you want to quit?";

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

/** A fixed discount comes off the store's price; a percentage is that share of the store's price. */
int discountedPrice (int storePrice, const Discount& discount)
{
    // For example, a store price of 2000 with a fixed value of 500 gives 1500.
    if (discount.getType() == Discount::fixed)
        return storePrice - discount.getValue();

    // The percentage is clamped to 0..100 and the product is taken in 64 bits, so a large price
    // cannot overflow. For example, 1999 at 25 gives 1999 * 75 / 100 = 1499 after truncation, and
    // a value of 150 is clamped to 100, which gives 0.
    const auto share = (juce::int64) juce::jlimit (0, percent, discount.getValue());
    return (int) ((juce::int64) storePrice * (percent - share) / percent);
}
}

// An empty keyring or quit function falls back to the desktop keyring or the framework's quit, so
// later code uses both without checking for null.
Application::Application (Surroundings surroundings)
    : singleInstance (std::move (surroundings.instance)),
      keyring (std::move (surroundings.keyring)),
      quitLoop (std::move (surroundings.quitLoop))
{
    if (keyring == nullptr)
        keyring = std::make_unique<SecretServiceKeyring>();

    if (quitLoop == nullptr)
        quitLoop = [] { juce::JUCEApplicationBase::quit(); };
}

// Unhooks this object from every manager it still listens to before any manager is destroyed, so
// none calls back into a half-destroyed application. The current tweener is cleared before the
// tweener itself goes.
Application::~Application()
{
    if (user != nullptr)
    {
        user->getStore().removeListener (this);
        user->removeListener (this);
    }

    if (pluginManager != nullptr)
        pluginManager->removeListener (this);

    if (applicationManager != nullptr)
        applicationManager->removeListener (this);

    wishlistManager.reset();
    updateManager.reset();
    ownedAssetMarker.reset();
    user.reset();
    pluginDatabase.reset();
    pluginManager.reset();
    badgeManager.reset();
    orderView.reset();
    orderManager.reset();
    applicationManager.reset();
    commandManager.reset();
    lookAndFeel.reset();
    tooltipWindow.reset();
    Tweener::setCurrent (nullptr);
    tweener.reset();
    mainWindow.reset();
}

const juce::String Application::getApplicationName()
{
    return ProductInfo::getProductName();
}

const juce::String Application::getApplicationVersion()
{
    return ProductInfo::getVersion();
}

bool Application::moreThanOneInstanceAllowed()
{
    // The framework's own lock is machine-wide; our single-instance layer keeps one per user.
    return true;
}

// The order matters. Reporting and logging come first, so everything after them can log. The
// wishlist, hosts and catalogue exist before the user, which takes all three. The order manager
// exists before the window that shows orders. The sign-in is restored only once the window can
// show the welcome page.
void Application::initialise (const juce::String& commandLine)
{
    startReporting (commandLine);
    // Before the first window: the events of its start and a click just after its first paint
    // reach it without waiting for more input.
    xEventQueueWatch = std::make_unique<XEventQueueWatch>();
    // The front page's video tile needs the video engine, whose first start can take seconds: it
    // starts on its worker now, so that the window never waits for it.
    VideoEngine::getInstance().start();
    ::setenv (webViewBackground, webViewBackgroundValue, 1);
    countLaunch();

    tooltipWindow = std::make_unique<juce::TooltipWindow>();
    tweener = std::make_unique<Tweener>();
    Tweener::setCurrent (tweener.get());
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    // Registers the four commands that getAllCommands lists, with this object as their target.
    commandManager->registerAllCommandsForTarget (this);

    wishlistManager = std::make_shared<WishlistManager>();
    startUpdateChecks();
    startHosts();
    RequestPool::getInstance()->setTimeoutMs (requestTimeoutMs);
    startCatalogue();
    startAccount();
    Zentrolytics::getInstance()->appStarted();

    lookAndFeel = std::make_unique<KelvaneLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    orderManager = std::make_shared<OrderManager>();
    orderManager->addListener (this);
    startWindow();
    chooseActiveApplication (*applicationManager);
    restoreSignIn();
    pluginManager->fetchPlugins();
    addBreadcrumb ("app", "Application initialized");

    // Before the catalogue has answered, a link cannot be resolved, so it is kept and
    // catalogueLoaded tries it again.
    if (! openDeepLink (commandLine))
        pendingDeepLink = commandLine;

    // Comes last, so a later start is handled only once every manager and the window exist.
    listenForLaterStarts();
}

// Crash reporting starts first. A logging failure is sent as a crash-report exception only when
// crash reporting came up, and a crash-reporting failure goes to the log instead.
void Application::startReporting (const juce::String& commandLine)
{
    const auto crashError = initCrashReporting();
    const auto logError = initLogging();
    spdlog::info ("Initialize, command={}", utf8 (commandLine));

    if (logError.isNotEmpty() && crashError.isEmpty())
        captureException ("LogException", logError);

    if (crashError.isNotEmpty())
        spdlog::error ("Failed to initialize sentry: {}", utf8 (crashError));
}

// Raises the stored launch count by one, starting from 0 when none is stored yet.
void Application::countLaunch()
{
    auto* properties = Settings::getInstance()->getProperties();
    properties->setValue (Settings::launchCountKey, properties->getIntValue (Settings::launchCountKey, 0) + 1);
}

// The update framework is set up only for an https feed, and background checks run later only when
// its init returned no error. The update manager reads its own feed and checks at once in either
// case.
void Application::startUpdateChecks()
{
    const Twinkle::Options options { endpoints::createUpdateFeedUrl ("v1"), getApplicationName(), appCompany,
                                     getApplicationVersion(), Twinkle::getUpdateCheckPublicKey() };

    if (options.appcastUrl.getScheme() == "https")
    {
        const auto error = Twinkle::getInstance()->init (options);
        updateChecksEnabled = error.isEmpty();
    }

    updateManager = std::make_shared<UpdateManager> (endpoints::createUpdateFeedUrl ("v2"));
    updateManager->checkForUpdates();
}

// Scans for installed hosts first, so the active one, if any, can be reported to analytics with a
// three-part version.
void Application::startHosts()
{
    applicationManager = std::make_unique<ApplicationManager>();
    applicationManager->scan();
    applicationManager->addListener (this);

    if (const auto host = applicationManager->getActiveApplication())
        Zentrolytics::getInstance()->setHostVersion (versionToString (host->getVersion(), hostVersionComponents));
}

// An old database is migrated instead of loaded. A failed migration is only logged, and startup
// carries on.
void Application::startCatalogue()
{
    pluginManager = std::make_shared<PluginManager>();
    pluginManager->addListener (this);
    pluginDatabase = std::make_shared<PluginDatabase> (*pluginManager);
    badgeManager = std::make_unique<BadgeManager>();
    badgeManager->fetchBadges();

    if (pluginDatabase->needsMigration())
    {
        const auto error = pluginDatabase->migrate();

        if (error.isNotEmpty())
            spdlog::error ("migration failed: {}", utf8 (error));
    }
    else
    {
        pluginDatabase->load();
    }
}

// Hands the keyring over to the user, so the member is empty afterwards. The marker follows the
// user's store to mark owned assets.
void Application::startAccount()
{
    user = std::make_shared<User> (pluginManager, std::move (keyring));
    user->setSurroundings ({ applicationManager.get(), wishlistManager.get(), getImageCacheFolder() });
    user->addListener (this);
    user->getStore().addListener (this);
    ownedAssetMarker = std::make_unique<OwnedAssetMarker> (*pluginManager, user->getStore());
}

// The main component gets every manager. The order view is an overlay owned here but placed into
// that component.
void Application::startWindow()
{
    const MainComponent::Managers managers { pluginManager, *applicationManager, user, updateManager,
                                             wishlistManager, orderManager, *badgeManager, commandManager.get() };
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *this, managers);
    orderView = std::make_unique<OrderView> (orderManager);
    getMainComponent()->setOrderView (orderView.get());
}

// With a restored sign-in, the profile and the purchases are fetched; otherwise the welcome page
// opens with no error message.
void Application::restoreSignIn()
{
    user->restore();

    if (user->isSignedIn())
    {
        user->fetchProfile();
        user->getStore().refresh();
    }
    else
    {
        getMainComponent()->showWelcome ({});
    }
}

// A lock that failed to listen is only logged, and the handler is set either way.
void Application::listenForLaterStarts()
{
    if (singleInstance != nullptr)
    {
        if (! singleInstance->isListening())
            spdlog::error ("Not listening for later starts: {}", utf8 (singleInstance->getListenError()));

        singleInstance->setHandler ([this] (const juce::String& commandLine) { anotherInstanceStarted (commandLine); });
    }

    // The session's end and Ctrl+C quit without asking: nobody could answer.
    quitSignals = std::make_unique<QuitSignals> ([this]
                                                 {
                                                     // Marks the quit as forced, so confirmQuit does not
                                                     // prompt.
                                                     quitting = true;
                                                     systemRequestedQuit();
                                                 });
}

// Quit signals stop first, so none can start a quit during teardown. Crash reporting shuts down
// after every other step.
void Application::shutdown()
{
    quitSignals.reset();

    // Later starts wait for the lock, which goes only after every file is written.
    if (singleInstance != nullptr)
        singleInstance->stopListening();

    RequestPool::releaseInstance();
    mainWindow.reset();
    BadgeImageCache::clear();

    if (orderManager != nullptr)
        orderManager->removeListener (this);

    orderManager.reset();
    shutdownCrashReporting();
}

// A plain second start with no arguments changes nothing, and a link waits if the catalogue has
// not answered yet.
void Application::anotherInstanceStarted (const juce::String& commandLine)
{
    spdlog::info ("Anoher instance started, command={}", utf8 (commandLine));

    if (commandLine.isEmpty())
        return;

    if (! openDeepLink (commandLine))
        pendingDeepLink = commandLine;
}

// Asks only while something is installing and the quit did not come from a signal; in every other
// case the quit goes ahead.
bool Application::confirmQuit()
{
    if (quitting || pluginManager == nullptr || ! pluginManager->isInstalling())
        return true;

    return Prompter::get().confirm (quitTitle, quitMessage);
}

// Hides the window at once and ends the loop on a later turn of the message loop, through a copy
// of the quit function held by the lambda.
void Application::systemRequestedQuit()
{
    if (! confirmQuit())
        return;

    addBreadcrumb ("app", "System requested exist");
    Zentrolytics::getInstance()->appStopped();

    if (mainWindow != nullptr)
        mainWindow->setVisible (false);

    juce::MessageManager::callAsync ([quit = quitLoop]
                                     {
                                         if (auto* analytics = Zentrolytics::getInstance())
                                             analytics->appStopped();

                                         quit();
                                     });
}

// Ends the command chain here.
juce::ApplicationCommandTarget* Application::getNextCommandTarget()
{
    return nullptr;
}

void Application::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ showLoginCommand, showStopResolumeCommand, refreshPluginsCommand, checkForUpdatesCommand });
}

// An unknown id leaves result untouched.
void Application::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    switch (commandID)
    {
        case showLoginCommand:        result.setInfo ("Show login", {}, commandCategory, 0); break;
        case showStopResolumeCommand: result.setInfo ("Show stop resolume", {}, commandCategory, 0); break;
        case refreshPluginsCommand:   result.setInfo ("Refresh plugins", {}, commandCategory, 0); break;
        case checkForUpdatesCommand:  result.setInfo ("Check for updates", {}, commandCategory, 0); break;
        default: break;
    }
}

// Unknown ids return false, which tells the command manager the command was not handled.
bool Application::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case showLoginCommand: return true;
        case showStopResolumeCommand: getMainComponent()->showConfigureView(); return true;
        case refreshPluginsCommand: pluginManager->fetchPlugins(); return true;
        case checkForUpdatesCommand: Twinkle::getInstance()->checkForUpdatesWithUi(); return true;
        default: return false;
    }
}

// Needs a slug, a catalogue with assets and a matching asset. For example, a link to assets/foo
// with no foo in the catalogue returns false and leaves any pending link as it was.
bool Application::openDeepLink (const juce::String& commandLine)
{
    const auto slug = DeepLink::findAssetSlug (commandLine);

    if (slug.isEmpty() || pluginManager == nullptr || ! pluginManager->hasAssets())
        return false;

    const auto asset = pluginManager->findPluginBySlug (slug);

    if (asset == nullptr)
        return false;

    getMainComponent()->showLinkedAsset (asset);
    // Served once: a later catalogue answer must not open the page again.
    pendingDeepLink = {};

    // A failure to raise the window is logged, but the link still counts as opened.
    const auto error = bringToFront (mainWindow.get());

    if (error.isNotEmpty())
        spdlog::error ("Failed to bring window to front, message: {}", utf8 (error));

    return true;
}

// Fetches the catalogue again on each change, even when no host is left.
void Application::activeApplicationChanged (std::shared_ptr<InstalledApplication> application)
{
    pluginManager->fetchPlugins();

    if (application == nullptr)
    {
        spdlog::info ("active application cleared");
        return;
    }

    addBreadcrumb ("event", "Application set to " + application->getName());
    spdlog::info ("active application: {}, scope: {}", utf8 (application->getName()),
                  utf8 (application->getDeploymentTarget()));
}

// catalogueAnswered is set even when loading failed, so the owned-asset fetch is not held back for
// good. Ratings, discounts and missing details are applied after every answer because they are
// looked up by id in the catalogue.
void Application::catalogueLoaded (bool ok)
{
    catalogueAnswered = true;

    // Background update checks wait until the catalogue has answered.
    if (updateChecksEnabled)
        Twinkle::getInstance()->checkForUpdatesWithoutUi();

    if (ok)
    {
        if (pendingDeepLink.isNotEmpty())
            openDeepLink (pendingDeepLink);

        addBreadcrumb ("req", "Plugins loaded");
    }
    else
    {
        addBreadcrumb ("req", "Plugins failed to load");
    }

    applyUserRatings();
    applyDiscounts();
    fetchMissingOwnedAssets();
}

// An empty message means the install succeeded.
void Application::installFinished (std::shared_ptr<Plugin> asset, Bundle*, juce::String message)
{
    if (message.isEmpty())
        return;

    Zentrolytics::getInstance()->logError ("install", message);
    spdlog::error ("failed to install: {} reason: {}", utf8 (asset->getName()), utf8 (message));

    if (message != cancelledByUser)
        FlashMessage::show ("Failed to install " + asset->getName(), FlashMessage::defaultSeconds);
}

// A non-empty message marks a failed order, which is only logged. A completed order refreshes the
// purchases and installs the best bundle for the active host when that bundle is not installed
// yet.
void Application::orderClosed (std::shared_ptr<Order> order, juce::String message)
{
    if (message.isNotEmpty())
    {
        Zentrolytics::getInstance()->logError ("order", message);
        return;
    }

    if (order == nullptr || ! order->isCompleted())
        return;

    const auto asset = pluginManager->findPlugin (order->getAssetId());

    if (asset == nullptr)
        return;

    user->getStore().refresh();

    const auto bundle = asset->getBestBundle (applicationManager->getActiveDeploymentTarget(),
                                              applicationManager->getActiveVersion());

    // A default File as the install path means the bundle is not on disk.
    if (bundle != nullptr && bundle->getInstallPath() == juce::File())
        asset->install (bundle);
}

// Whichever of the store and the catalogue arrives last triggers fetchMissingOwnedAssets.
void Application::storeChanged (const juce::StringArray& ownedIds, const juce::StringArray& addedIds,
                                const juce::StringArray& removedIds)
{
    storeReceived = true;
    addBreadcrumb ("event", "Store changed");
    ownedAssetMarker->storeChanged (ownedIds, addedIds, removedIds);
    getMainComponent()->refreshPurchases();
    fetchMissingOwnedAssets();
}

// Statistics are sent only while the user is signed in.
void Application::loggedIn()
{
    configureHosts (*applicationManager);
    Zentrolytics::getInstance()->userLoggedIn (*user);
    setCrashUser (user->getEmail());
    addBreadcrumb ("auth", "User logged in");

    if (user->isSignedIn())
        user->sendStats();
}

void Application::loggedOut (juce::String message)
{
    addBreadcrumb ("auth", "User logged out");
    setCrashUser (fallbackCrashUserEmail);
    getMainComponent()->showWelcome (message);
}

// A changed profile can carry new ratings and discounts, so both are applied to the catalogue's
// assets again.
void Application::profileChanged()
{
    applyUserRatings();
    applyDiscounts();
}

// Ratings for assets that are not in the catalogue are skipped.
void Application::applyUserRatings()
{
    for (const auto& rating : user->getRatings())
        if (const auto asset = pluginManager->findPlugin (rating->assetId))
            asset->setRating (*rating);
}

void Application::applyDiscounts()
{
    for (const auto& discount : user->getDiscounts())
        if (const auto asset = pluginManager->findPlugin (discount->getAssetId()))
            asset->setPrice (discountedPrice (asset->getStorePrice(), *discount));
}

// Owned assets whose description is still empty each get a detailed single fetch with tags,
// bundles, scopes and author.
void Application::fetchMissingOwnedAssets()
{
    if (! catalogueAnswered || ! storeReceived)
        return;

    for (const auto& asset : pluginManager->getPlugins())
        if (asset->isOwned() && asset->getDescription().isEmpty())
            pluginManager->fetchPlugin (asset->getId(), singleAssetIncludes);
}

// Null when no application object exists or it is not this class; the static getters below then
// return null too.
Application* Application::getCurrent()
{
    return dynamic_cast<Application*> (juce::JUCEApplicationBase::getInstance());
}

// Null before startWindow and after shutdown has reset the window.
MainComponent* Application::getMainComponent() const
{
    return mainWindow != nullptr ? &mainWindow->getMainComponent() : nullptr;
}

ApplicationManager* Application::getApplicationManager()
{
    auto* app = getCurrent();
    return app != nullptr ? app->applicationManager.get() : nullptr;
}

std::shared_ptr<PluginManager> Application::getPluginManager()
{
    auto* app = getCurrent();
    return app != nullptr ? app->pluginManager : nullptr;
}

std::shared_ptr<OrderManager> Application::getOrderManager()
{
    auto* app = getCurrent();
    return app != nullptr ? app->orderManager : nullptr;
}

Tweener* Application::getTweener()
{
    auto* app = getCurrent();
    return app != nullptr ? app->tweener.get() : nullptr;
}
