#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/Plugin.h"

#include <memory>

/** Removal of an asset's bundle from the active host, shared by the buttons that offer it. A plug-in
    is removed only while no host that loads it runs; otherwise the host-stop dialog waits for the
    hosts to close and then removes it. A Wire patch is removed at once. */
class AssetRemoval
{
public:
    enum class Outcome
    {
        removed,
        failed,
        waitingForHosts
    };

    /** The hosts of the active host's deployment target (all hosts when none is active) that run. */
    static ApplicationManager::ApplicationList getRunningHosts (ApplicationManager& applications);

    /** Removes the asset's bundle installed for the active host. A failure shows its error as a flash
        message. The stop dialog's continuation holds the asset itself, never the button that asked,
        which a list rebuild may have deleted by then. */
    static Outcome remove (const std::shared_ptr<Plugin>& plugin, ApplicationManager& applications);

private:
    static Outcome uninstallNow (const std::shared_ptr<Plugin>& plugin, ApplicationManager& applications,
                                 bool announceSuccess);
    static void waitForHosts (const std::shared_ptr<Plugin>& plugin, ApplicationManager& applications,
                              const ApplicationManager::ApplicationList& running);
    static Outcome removeOrWait (const std::shared_ptr<Plugin>& plugin, ApplicationManager& applications,
                                 bool announceSuccess);
};
