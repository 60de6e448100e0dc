/*
 * Implements the self-update flow: a feed request finds a newer Windows item, a download request
 * fetches the installer and is given the public key, and the helper executable is started with the
 * installer before the application quits. The state goes from noUpdate to updateAvailable,
 * downloading and installing, and setState tells the listeners of each change. Errors go through
 * showError, which returns the state to updateAvailable so the user can try again. Quitting, error
 * boxes and analytics go through the Hooks, so tests can replace them.
 */
#include "update/UpdateManager.h"

#include "service/AppDataFolder.h"
#include "service/ProductInfo.h"
#include "service/Zentrolytics.h"
#include "supdate/LaunchApplication.h"
#include "supdate/VersionText.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <spdlog/spdlog.h>

namespace
{
constexpr const char* downloadFailedTitle = "Failed to download update.";
constexpr const char* downloadFailedMessage = "Downloading update failed.";
constexpr const char* installFailedTitle = "Failed to install update.";
constexpr const char* analyticsAction = "update";

// Returns a copy of the first Windows x64 item, or a default item when there is none; the default
// has no download URL, so hasDownloadUrl rejects it.
supdate::UpdateItem findWindowsItem (const supdate::UpdateItems& items)
{
    for (const auto& item : items)
        if (item.os == supdate::UpdateItem::windowsX64)
            return item;

    return {};
}

bool hasDownloadUrl (const supdate::UpdateItem& item)
{
    // An item counts only if its URL, parameters included, is non-empty; isUpdateAvailable and
    // updateRequestFinished both rely on this.
    return item.url.toString (true).isNotEmpty();
}

/** Copies a helper file or a helper bundle folder as a whole. */
bool copyHelper (const juce::File& helper, const juce::File& target)
{
    // The parent folder is created first, since checkForUpdates may have wiped the downloads
    // folder.
    target.getParentDirectory().createDirectory();
    return helper.isDirectory() ? helper.copyDirectoryTo (target) : helper.copyFileTo (target);
}
}

UpdateManager::UpdateManager (const juce::URL& url, Hooks hooksToUse, const juce::String& publicKey)
    : feedUrl (url), hooks (std::move (hooksToUse)), updatePublicKey (publicKey)
{
}

UpdateManager::~UpdateManager()
{
    downloadRequest.reset();
    updateRequest.reset();
}

UpdateManager::Hooks UpdateManager::createDefaultHooks()
{
    Hooks defaults;
    defaults.quit = [] { juce::JUCEApplicationBase::quit(); };
    defaults.showErrorBox = [] (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK");
    };
    defaults.logError = [] (const juce::String& action, const juce::String& label)
    {
        // Nothing is logged when getInstance returns null.
        if (auto* analytics = Zentrolytics::getInstance())
            analytics->logError (action, label);
    };
    return defaults;
}

juce::File UpdateManager::getDownloadsFolder()
{
    return getAppDataFolder().getChildFile (downloadsFolderName);
}

void UpdateManager::addListener (Listener* listener)
{
    listeners.add (listener);
}

void UpdateManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

bool UpdateManager::isUpdateAvailable() const
{
    return hasDownloadUrl (latestUpdate);
}

void UpdateManager::checkForUpdates()
{
    // The downloads folder, with old installers and helper copies, is wiped on every call, even
    // when a feed request is still held.
    getDownloadsFolder().deleteRecursively();

    if (updateRequest != nullptr)
        return;

    // Clearing the item makes isUpdateAvailable false until this request finds a newer version.
    latestUpdate = {};
    updateRequest = std::make_unique<supdate::UpdateRequest> (feedUrl, supdate::RequestOptions());
    updateRequest->setListener (this);
    updateRequest->startThread();
}

void UpdateManager::updateRequestFinished (int status, const supdate::UpdateItems& items)
{
    // A failed status is only logged; the items are still examined, and they decide the outcome.
    if (status != supdate::UpdateRequest::ok)
        hooks.logError ("Failed to get updates, statusCode: " + juce::String (status), {});

    const auto candidate = findWindowsItem (items);

    // Without a Windows item that has a URL, the state and latestUpdate stay unchanged.
    if (! hasDownloadUrl (candidate))
        return;

    const auto current = supdate::parseVersion (ProductInfo::getVersion());

    if (! supdate::isNewerThan (candidate.version, current))
    {
        spdlog::info ("No new version we are: {}, latest: {}", supdate::versionToString (current).toStdString(),
                      supdate::versionToString (candidate.version).toStdString());
        return;
    }

    // The item is stored before the state change, so listeners reacting to stateChanged already
    // see it; updateAvailable is sent after stateWillChange and stateChanged.
    latestUpdate = candidate;
    updateRequest.reset();
    setState (updateAvailable, true);
    listeners.call ([this] (Listener& l) { l.updateAvailable (latestUpdate); });
}

void UpdateManager::startDownload()
{
    // Both conditions must hold, so clicks while downloading or installing start nothing.
    if (! isUpdateAvailable() || state != updateAvailable)
        return;

    setState (downloading, true);
    downloadRequest = std::make_unique<supdate::DownloadRequest> (latestUpdate, getDownloadsFolder(), updatePublicKey);
    downloadRequest->setListener (this);
    downloadRequest->start();
}

void UpdateManager::downloadProgress (const supdate::UpdateItem&, juce::int64, juce::int64)
{
}

void UpdateManager::downloadFinished (int status, const supdate::UpdateItem& item)
{
    // The item belongs to the request that is deleted here.
    const auto downloaded = item;
    downloadRequest.reset();

    // Any status other than downloaded shows the error box and returns the state to
    // updateAvailable, which re-enables the Install button.
    if (status != supdate::DownloadRequest::downloaded)
    {
        spdlog::warn ("Update download failed, status: {}", status);
        showError (downloadFailedTitle, downloadFailedMessage, {});
        return;
    }

    // installing is set before the hand-off, so listeners show it while the helper is copied and
    // launched; on success the application quits without leaving this state.
    setState (installing, true);
    const auto error = handOffInstaller (downloaded);

    if (error.isEmpty())
    {
        hooks.quit();
        return;
    }

    showError (installFailedTitle, error, {});
}

void UpdateManager::setState (int newState, bool regular)
{
    // Setting the current state again notifies no one; for example, an error while already in
    // updateAvailable sends nothing.
    if (newState == state)
        return;

    // The previous state is kept for stateWillChange; both notifications run after state already
    // holds the new value.
    const auto previousState = state;
    state = newState;
    listeners.call ([&] (Listener& l) { l.stateWillChange (previousState, regular); });
    listeners.call ([&] (Listener& l) { l.stateChanged (newState); });
}

void UpdateManager::showError (const juce::String& title, const juce::String& message, const juce::String& details)
{
    auto text = message;

    // Example: "Downloading update failed." already ends with a full stop and becomes "Downloading
    // update failed. Try again."; "Helper tool doesn't exist" gets a full stop added first.
    if (! text.endsWith ("."))
        text += ".";

    text += " Try again.";

    // The analytics label joins the title, the raw message and the details with spaces, so empty
    // details leave a trailing space.
    hooks.logError (analyticsAction, title + " " + message + " " + details);
    hooks.showErrorBox (title, text);
    // The change is flagged as not regular, so listeners can tell an error reset from a normal
    // step.
    setState (updateAvailable, false);
}

juce::String UpdateManager::handOffInstaller (supdate::UpdateItem item)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // The helper must sit beside the running executable; it is then run from a copy in the
    // downloads folder.
    const auto helper = program.getSiblingFile (helperFileName);

    if (helper.getFullPathName().isEmpty() || ! helper.exists())
        return "Helper tool doesn't exist";

    const auto target = getDownloadsFolder().getChildFile (helper.getFileName());

    // A leftover copy is removed first; if it cannot be removed, the hand-off stops with an error.
    if (target.exists() && ! target.deleteRecursively())
        return "Failed to delete helper tool";

    if (! copyHelper (helper, target))
        return "Failed to copy helper tool";

    // For a helper bundle folder the inner executable is run; a plain helper file is run as it is.
    const auto executable = target.isDirectory() ? target.getChildFile (helperBundleExecutable) : target;

    if (executable.getFullPathName().isEmpty() || ! executable.existsAsFile())
        return "Failed to find helper tool executable";

    // A copy made here does not keep the execute permission of the original.
    executable.setExecutePermission (true);

    const auto installer = item.file.getSiblingFile (installerFileName);

    // If the rename fails, the downloaded file keeps its name and is still handed over.
    if (item.file.moveFileTo (installer))
        item.file = installer;

    // The helper gets the program path twice, then the update's data directory, then the installer
    // path.
    const juce::StringArray arguments { program.getFullPathName(), program.getFullPathName(),
                                        item.dataDirectory.getFullPathName(), item.file.getFullPathName() };
    return launchHelper (executable, arguments);
}

juce::String UpdateManager::launchHelper (const juce::File& executable, const juce::StringArray& arguments)
{
    juce::String error;

    // Up to five launches, with 50 ms pauses between them and none after the last, so the worst
    // case sleeps 200 ms in total.
    for (int attempt = 1; attempt <= launchAttempts; ++attempt)
    {
        error = supdate::launchApplication (executable, arguments);

        if (error.isEmpty())
            return {};

        spdlog::warn ("Failed to launch helper tool: {}", error.toStdString());

        if (attempt < launchAttempts)
            juce::Thread::sleep (launchPauseMs);
    }

    // Only the last attempt's error is returned, prefixed so the error box says what failed.
    return "Failed to launch helper tool: " + error;
}
