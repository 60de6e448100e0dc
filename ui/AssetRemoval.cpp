/*
 * Decides whether an asset's bundle is uninstalled at once or only after the running hosts close.
 * remove calls removeOrWait without announcing success. When hosts of the active target run and
 * the asset is not a Wire patch, waitForHosts shows the stop dialog. The dialog's continuation
 * calls removeOrWait again, this time announcing success, so the running-host check repeats and
 * can show the dialog again.
 */
#include "ui/AssetRemoval.h"

#include "ui/FlashMessage.h"
#include "ui/StopDialog.h"

ApplicationManager::ApplicationList AssetRemoval::getRunningHosts (ApplicationManager& applications)
{
    ApplicationManager::ApplicationList running;

    // Null entries and hosts that are not running are skipped.
    for (const auto& host : applications.getApplications (applications.getActiveDeploymentTarget()))
        if (host != nullptr && host->isRunning())
            running.add (host);

    return running;
}

AssetRemoval::Outcome AssetRemoval::remove (const std::shared_ptr<Plugin>& plugin, ApplicationManager& applications)
{
    return removeOrWait (plugin, applications, false);
}

AssetRemoval::Outcome AssetRemoval::removeOrWait (const std::shared_ptr<Plugin>& plugin,
                                                  ApplicationManager& applications, bool announceSuccess)
{
    const auto running = getRunningHosts (applications);

    // A Wire patch is uninstalled even while hosts run.
    if (running.isEmpty() || plugin->isWire())
        return uninstallNow (plugin, applications, announceSuccess);

    waitForHosts (plugin, applications, running);
    return Outcome::waitingForHosts;
}

AssetRemoval::Outcome AssetRemoval::uninstallNow (const std::shared_ptr<Plugin>& plugin,
                                                  ApplicationManager& applications, bool announceSuccess)
{
    const auto error = plugin->uninstall (plugin->getInstalledBundle (applications.getActiveDeploymentTarget()));

    // A non-empty error string marks a failed uninstall; it is shown and no success message
    // follows.
    if (error.isNotEmpty())
    {
        FlashMessage::show (error, FlashMessage::defaultSeconds);
        return Outcome::failed;
    }

    if (announceSuccess)
        FlashMessage::show ("Uninstalled " + plugin->getName(), FlashMessage::defaultSeconds);

    return Outcome::removed;
}

void AssetRemoval::waitForHosts (const std::shared_ptr<Plugin>& plugin, ApplicationManager& applications,
                                 const ApplicationManager::ApplicationList& running)
{
    auto* dialog = StopDialog::getInstance();

    // Without a dialog nothing is shown and nothing is removed, yet the caller still gets
    // waitingForHosts.
    if (dialog == nullptr)
        return;

    StopDialog::Options options;
    options.title = "Uninstall";
    options.message = "Please close Resolume in\norder to uninstall " + plugin->getName();
    // What the removal achieved is told once it is done, never ahead of it.
    options.showNotNow = true;
    options.applications.assign (running.begin(), running.end());

    // The manager is captured by address, so it must outlive the dialog's continuation.
    auto* applicationsToUse = &applications;
    dialog->show (options, [plugin, applicationsToUse] { removeOrWait (plugin, *applicationsToUse, true); });
}
