#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/OrderManagerListener.h"
#include "catalogue/OwnedAssetMarker.h"
#include "catalogue/PluginDatabase.h"
#include "catalogue/PluginManager.h"
#include "catalogue/User.h"
#include "catalogue/WishlistManager.h"
#include "platform/Keyring.h"
#include "platform/SingleInstance.h"
#include "service/StoreListener.h"
#include "ui/BadgeManager.h"
#include "ui/KelvaneLookAndFeel.h"
#include "ui/Tweener.h"
#include "update/UpdateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainWindow;
class MainComponent;
class OrderView;
class QuitSignals;
class XEventQueueWatch;

/** The program's application object: builds every long-lived manager in a fixed order, shows the
    main window, serves deep links and second starts, carries the application commands, reacts to the
    managers' events, and tears everything down in a fixed order. Main thread only. */
class Application : public juce::JUCEApplication,
                    public ApplicationManager::Listener,
                    public PluginManager::Listener,
                    public OrderManagerListener,
                    public StoreListener,
                    public User::Listener
{
public:
    enum CommandIds
    {
        showLoginCommand = 100,
        showStopResolumeCommand = 101,
        refreshPluginsCommand = 200,
        checkForUpdatesCommand = 300
    };

    /** What the application takes from around it; what is left empty is the desktop's own. */
    struct Surroundings
    {
        /** The instance lock of this start, through which the application hears later starts. The
            program's entry keeps it too and lets it go only after every file the application and
            the framework's shut-down objects save is written. */
        std::shared_ptr<SingleInstance> instance;
        /** Where the sign-in is kept; the desktop keyring when empty. */
        std::unique_ptr<Keyring> keyring;
        /** Ends the message loop once a quit is confirmed; the framework's quit when empty. */
        std::function<void()> quitLoop;
    };

    explicit Application (Surroundings surroundings = {});
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** True when an asset page was opened for the command line's deep link. */
    bool openDeepLink (const juce::String& commandLine);

    void activeApplicationChanged (std::shared_ptr<InstalledApplication> application) override;
    void catalogueLoaded (bool ok) override;
    void installFinished (std::shared_ptr<Plugin> asset, Bundle* bundle, juce::String message) override;
    void orderClosed (std::shared_ptr<Order> order, juce::String message) override;
    void storeChanged (const juce::StringArray& ownedIds, const juce::StringArray& addedIds,
                       const juce::StringArray& removedIds) override;
    void loggedIn() override;
    void loggedOut (juce::String message) override;
    void profileChanged() override;

    static Application* getCurrent();
    static ApplicationManager* getApplicationManager();
    static std::shared_ptr<PluginManager> getPluginManager();
    static std::shared_ptr<OrderManager> getOrderManager();
    static Tweener* getTweener();

    MainWindow* getMainWindow() const { return mainWindow.get(); }
    MainComponent* getMainComponent() const;
    juce::ApplicationCommandManager* getCommandManager() const { return commandManager.get(); }
    std::shared_ptr<UpdateManager> getUpdateManager() const { return updateManager; }
    std::shared_ptr<WishlistManager> getWishlistManager() const { return wishlistManager; }
    std::shared_ptr<User> getUser() const { return user; }
    const juce::String& getPendingDeepLink() const { return pendingDeepLink; }

private:
    void startReporting (const juce::String& commandLine);
    void countLaunch();
    void startUpdateChecks();
    void startHosts();
    void startCatalogue();
    void startAccount();
    void startWindow();
    void restoreSignIn();
    void listenForLaterStarts();
    bool confirmQuit();
    void applyUserRatings();
    void applyDiscounts();
    void fetchMissingOwnedAssets();

    std::shared_ptr<SingleInstance> singleInstance;
    std::unique_ptr<Keyring> keyring;
    std::function<void()> quitLoop;
    std::unique_ptr<QuitSignals> quitSignals;
    bool quitting = false;
    /** Outlives every window of the program. */
    std::unique_ptr<XEventQueueWatch> xEventQueueWatch;

    juce::String pendingDeepLink;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<Tweener> tweener;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<KelvaneLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<ApplicationManager> applicationManager;
    std::shared_ptr<OrderManager> orderManager;
    std::unique_ptr<OrderView> orderView;
    std::unique_ptr<BadgeManager> badgeManager;
    std::shared_ptr<PluginManager> pluginManager;
    std::shared_ptr<PluginDatabase> pluginDatabase;
    std::shared_ptr<User> user;
    std::unique_ptr<OwnedAssetMarker> ownedAssetMarker;
    std::shared_ptr<UpdateManager> updateManager;
    std::shared_ptr<WishlistManager> wishlistManager;
    bool updateChecksEnabled = false;
    bool catalogueAnswered = false;
    bool storeReceived = false;

    JUCE_DECLARE_NON_COPYABLE (Application)
};
