/*
 * Finds host applications from their preference files, keeps the active one in step with the
 * stored setting, and routes a finished bundle download to where it belongs. install picks the
 * branch: plug-in or Wire bundles go to the active host's own install, footage is renamed to a
 * .zip in place and revealed, and any other kind is unpacked through a staging folder into an
 * unzipped folder, after which the file findFirstFile returns is saved where the user picks.
 * Settings are read and written through helpers that do nothing when no Settings instance exists.
 * The constructor registers this object as the current host provider and bundle installer.
 */
#include "catalogue/ApplicationManager.h"

#include "catalogue/ArchiveUnpacker.h"
#include "catalogue/Bundle.h"
#include "catalogue/FilePlacement.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/Plugin.h"
#include "catalogue/Resolume.h"
#include "platform/FileChooserSaveDialog.h"
#include "platform/ProcFsProcessFinder.h"
#include "platform/SpecialFolders.h"
#include "platform/XdgFileRevealer.h"
#include "service/Settings.h"

#include <spdlog/spdlog.h>

namespace
{
// Checked in this order by scan, relative to the Documents folder; each file that loads without
// error adds one host, so two hosts may share a name and getApplication then returns the earlier
// one.
constexpr const char* hostPreferenceFiles[] = {
    "Resolume Arena 6/Preferences/config.xml",
    "Resolume Avenue 6/Preferences/config.xml",
    "Resolume Arena/Preferences/config.xml",
    "Resolume Avenue/Preferences/config.xml",
};

constexpr const char* unzippedFolderName = "unzipped";
constexpr const char* saveDialogTitle = "Tell us where you want to save: ";
constexpr const char* anyFilePattern = "*";
constexpr const char* footageExtension = ".zip";

// Null when Settings has no instance, so the two helpers below tolerate a missing store.
juce::PropertiesFile* settings()
{
    auto* instance = Settings::getInstance();
    return instance != nullptr ? instance->getProperties() : nullptr;
}

// A missing store reads as an empty string, which callers treat as nothing stored.
juce::String readSetting (const char* key)
{
    auto* properties = settings();
    return properties != nullptr ? properties->getValue (key) : juce::String();
}

// A missing store silently drops the write.
void writeSetting (const char* key, const juce::String& value)
{
    if (auto* properties = settings())
        properties->setValue (key, value);
}
}

ApplicationManager::ApplicationManager()
    : ApplicationManager (std::make_shared<ProcFsProcessFinder>(), std::make_shared<FileChooserSaveDialog>(),
                          std::make_shared<XdgFileRevealer>())
{
}

ApplicationManager::ApplicationManager (std::shared_ptr<ProcessFinder> processFinder,
                                        std::shared_ptr<SaveDialog> dialog,
                                        std::shared_ptr<FileRevealer> fileRevealer)
    : processes (std::move (processFinder)), saveDialog (std::move (dialog)), revealer (std::move (fileRevealer))
{
    // Overwrites any earlier registration; ActiveHostProvider's destructor clears the
    // host-provider slot only while it still points here.
    ActiveHostProvider::setCurrent (this);
    BundleInstaller::setCurrent (this);
}

ApplicationManager::~ApplicationManager() = default;

void ApplicationManager::addListener (Listener* listener)
{
    // Null listeners are ignored rather than added.
    if (listener != nullptr)
        listeners.add (listener);
}

void ApplicationManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ApplicationManager::scan()
{
    const auto documents = SpecialFolders::getDocumentsFolder();

    for (const auto* path : hostPreferenceFiles)
    {
        // A file that fails to load is skipped without a message; the error text only decides
        // whether the host is added.
        auto [host, error] = Resolume::load (documents.getChildFile (path), processes);

        if (error.isEmpty())
            applications.add (host);
    }

    // Restored after the list is filled, since getApplication only searches hosts already found; a
    // stored name with no match leaves no host active and the stored value unchanged.
    const auto stored = readSetting (Settings::activeApplicationKey);

    if (stored.isNotEmpty())
        if (auto host = getApplication (stored))
            setActiveApplication (host);
}

ApplicationManager::ApplicationList ApplicationManager::getApplications (const juce::String& filter) const
{
    ApplicationList matching;

    for (const auto& application : applications)
        if (filter.isEmpty() || application->getDeploymentTarget().contains (filter))
            matching.add (application);

    return matching;
}

std::shared_ptr<InstalledApplication> ApplicationManager::getApplication (const juce::String& name) const
{
    for (const auto& application : applications)
        if (application->getName() == name)
            return application;

    return {};
}

juce::String ApplicationManager::getActiveName() const
{
    return activeApplication != nullptr ? activeApplication->getName() : juce::String();
}

juce::String ApplicationManager::getActiveDeploymentTarget() const
{
    return activeApplication != nullptr ? activeApplication->getDeploymentTarget() : juce::String();
}

Version ApplicationManager::getActiveVersion() const
{
    return activeApplication != nullptr ? activeApplication->getVersion() : Version();
}

void ApplicationManager::setActiveApplication (std::shared_ptr<InstalledApplication> application)
{
    // Compares pointers, not names: handing in the current object writes no setting and calls no
    // listener.
    if (application == activeApplication)
        return;

    activeApplication = std::move (application);
    // Stores an empty string when the new pointer is empty.
    writeSetting (Settings::activeApplicationKey, getActiveName());

    // Listeners receive a local copy, so one that changes the active host during the call does not
    // change what the remaining listeners are given.
    auto active = activeApplication;
    listeners.call ([&active] (Listener& l) { l.activeApplicationChanged (active); });
}

bool ApplicationManager::canInstall (const std::shared_ptr<Bundle>& bundle)
{
    const auto plugin = bundle != nullptr ? bundle->getPlugin() : nullptr;

    // Null bundles and bundles without a plugin count as installable here; install still rejects a
    // null bundle.
    if (plugin == nullptr || ! plugin->isPluginOrWire())
        return true;

    return activeApplication != nullptr && activeApplication->isCompatible (bundle);
}

juce::String ApplicationManager::install (const std::shared_ptr<Bundle>& bundle)
{
    if (bundle == nullptr)
        return "Invalid bundle.";

    const auto plugin = bundle->getPlugin();

    if (plugin != nullptr && plugin->isPluginOrWire())
        return activeApplication != nullptr ? activeApplication->install (bundle) : juce::String ("Application not set.");

    return installFootage (bundle);
}

juce::String ApplicationManager::installFootage (const std::shared_ptr<Bundle>& bundle)
{
    const auto download = bundle->getDownloadFile();

    // Every later branch needs the downloaded file, so a missing one stops before anything is
    // moved.
    if (! download.existsAsFile())
        return "Failed to find download on disk.";

    const auto plugin = bundle->getPlugin();

    if (plugin != nullptr && plugin->isFootage())
        return renameFootage (download);

    return installOtherKind (bundle, download);
}

juce::String ApplicationManager::renameFootage (const juce::File& download)
{
    // Only the extension changes: the folder names on the way stay what they are.
    const auto archive = download.withFileExtension (footageExtension);

    // A download named pack.tmp becomes pack.zip beside it; the archive is revealed, not unpacked.
    if (! download.moveFileTo (archive))
        return "Failed to rename footage download.";

    revealer->reveal (archive);
    return {};
}

juce::String ApplicationManager::installOtherKind (const std::shared_ptr<Bundle>& bundle, const juce::File& download)
{
    const auto folder = download.getParentDirectory();
    const auto unzipped = folder.getChildFile (unzippedFolderName);
    const auto staging = folder.getChildFile (ArchiveUnpacker::stagingFolderName);
    // A staging folder left from an earlier attempt is removed first, because unpackInto refuses a
    // folder that exists already.
    FilePlacement::removeTree (staging);

    {
        ArchiveUnpacker unpacker (download);

        // Zero entries also covers a file that is not a zip archive.
        if (unpacker.getNumEntries() == 0)
            return "Zip file doesn't contain any entries.";

        // On failure unpackInto has already removed the staging folder, so only a warning is
        // logged here.
        const auto result = unpacker.unpackInto (staging);

        if (result.failed())
        {
            spdlog::warn ("Refused download {}: {}", download.getFileName().toStdString(), result.getErrorMessage().toStdString());
            return "Failed to uncompres zip file.";
        }
    }

    // Staging is removed whether or not the move worked, so a retry starts clean.
    const auto moved = FilePlacement::moveContents (staging, unzipped);
    FilePlacement::removeTree (staging);

    if (moved.failed())
        return "Failed to uncompres zip file.";

    const auto file = findFirstFile (unzipped);

    // An empty File or a path that is not a regular file means nothing usable was unpacked.
    if (file == juce::File() || ! file.existsAsFile())
        return "Zip file doens't contain a valid entry.";

    return saveChosenFile (bundle, file);
}

juce::String ApplicationManager::saveChosenFile (const std::shared_ptr<Bundle>& bundle, const juce::File& file)
{
    const auto plugin = bundle->getPlugin();
    const auto title = saveDialogTitle + (plugin != nullptr ? plugin->getName() : juce::String());
    const auto chosen = saveDialog->askForFileToSave (title, getDefaultSaveFile (file), anyFilePattern);

    // The dialog returns a default File when the user cancels.
    if (chosen == juce::File())
        return "Canceled by user.";

    // The file is moved, not copied, so the unzipped folder no longer holds it afterwards.
    if (! file.moveFileTo (chosen))
        return "Failed to move file to it's new location.";

    // The unpacked file was written without a disk sync; it reaches the disk before it is recorded.
    if (! FilePlacement::syncFileSystem (chosen.getParentDirectory()))
    {
        // The file already sits at the chosen path, so it goes to takeBackPlacedFile before the
        // failure is reported.
        bundle->takeBackPlacedFile (chosen);
        return "Failed to move file to it's new location.";
    }

    if (plugin != nullptr)
    {
        // Only a different bundle object of the same scope is uninstalled; if that fails, the new
        // file stays at the chosen path but no install path is recorded.
        if (auto previous = plugin->getInstalledBundle (bundle->getScope()); previous != nullptr && previous != bundle)
            if (previous->uninstall().isNotEmpty())
                return "Failed to uninstall previous bundle";
    }

    // The install path and the last-location setting are written only after every earlier step has
    // succeeded.
    bundle->setInstallPath (chosen);
    writeSetting (Settings::lastLocationKey, chosen.getParentDirectory().getFullPathName());
    revealer->reveal (chosen);
    return {};
}

juce::File ApplicationManager::getDefaultSaveFile (const juce::File& file)
{
    const auto lastLocation = readSetting (Settings::lastLocationKey);

    // The stored folder is used only when absolute and still present: a stored /data/packs with
    // file a.dat gives /data/packs/a.dat, otherwise Documents/a.dat.
    if (lastLocation.isNotEmpty() && juce::File::isAbsolutePath (lastLocation) && juce::File (lastLocation).exists())
        return juce::File (lastLocation).getChildFile (file.getFileName());

    return SpecialFolders::getDocumentsFolder().getChildFile (file.getFileName());
}
