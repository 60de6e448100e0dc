#pragma once

#include "supdate/DownloadRequest.h"
#include "supdate/UpdateItem.h"
#include "supdate/UpdateRequest.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** The application's self-update: reads the self-update feed once at start-up, keeps a newer
    Windows item and tells its listeners; on request downloads and proves the installer, hands it to
    the helper executable and asks the application to quit. Main thread. */
class UpdateManager : public supdate::UpdateRequest::Listener,
                      public supdate::DownloadRequest::Listener
{
public:
    enum State
    {
        noUpdate = 0,
        updateAvailable = 1,
        downloading = 2,
        installing = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateAvailable (const supdate::UpdateItem& /*item*/) {}
        virtual void stateChanged (int /*newState*/) {}
        /** Sent right before stateChanged; regular is false when an error caused the change. */
        virtual void stateWillChange (int /*previousState*/, bool /*regular*/) {}
    };

    /** What the manager asks of the application. The defaults quit the application, show an
        asynchronous warning box and send an analytics error; tests observe them instead. */
    struct Hooks
    {
        std::function<void()> quit;
        std::function<void (const juce::String& title, const juce::String& text)> showErrorBox;
        std::function<void (const juce::String& action, const juce::String& label)> logError;
    };

    /** The base64 Ed25519 public key that installers must be signed with. It is a trust anchor, so it
        is built in and never read from a file the user can edit. */
    static constexpr const char* builtInPublicKey = "7pJeLBrZwza8zv+N94AWfUFP/UZCUd5vWduQRTBqf/M=";

    static constexpr const char* helperFileName = "ZentrovaHelper.exe";
    static constexpr const char* helperBundleExecutable = "Contents/MacOS/ZentrovaHelper";
    static constexpr const char* installerFileName = "Zentrova-Installer.exe";
    static constexpr const char* downloadsFolderName = "application_downloads";
    static constexpr int launchAttempts = 5;
    static constexpr int launchPauseMs = 50;

    /** Tests sign their installers with a key of their own and pass its public half here. */
    explicit UpdateManager (const juce::URL& feedUrl, Hooks hooks = createDefaultHooks(),
                            const juce::String& publicKey = builtInPublicKey);
    ~UpdateManager() override;

    static Hooks createDefaultHooks();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const supdate::UpdateItem& getLatestUpdate() const { return latestUpdate; }
    bool isUpdateAvailable() const;
    int getState() const { return state; }

    /** Wipes the downloads folder and reads the feed, unless a feed request is still held. */
    void checkForUpdates();

    /** Downloads the installer of the latest update; only in the state updateAvailable. */
    void startDownload();

    void updateRequestFinished (int status, const supdate::UpdateItems& items) override;
    void downloadProgress (const supdate::UpdateItem& item, juce::int64 done, juce::int64 total) override;
    void downloadFinished (int status, const supdate::UpdateItem& item) override;

    /** The folder of the installer downloads and the helper's copy. */
    static juce::File getDownloadsFolder();

private:
    void setState (int newState, bool regular);
    void showError (const juce::String& title, const juce::String& message, const juce::String& details);
    juce::String handOffInstaller (supdate::UpdateItem item);
    juce::String launchHelper (const juce::File& executable, const juce::StringArray& arguments);

    juce::URL feedUrl;
    juce::ListenerList<Listener> listeners;
    supdate::UpdateItem latestUpdate;
    int state = noUpdate;
    std::unique_ptr<supdate::UpdateRequest> updateRequest;
    std::unique_ptr<supdate::DownloadRequest> downloadRequest;
    Hooks hooks;
    juce::String updatePublicKey;

    JUCE_DECLARE_NON_COPYABLE (UpdateManager)
};
