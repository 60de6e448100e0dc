/*
 * Chooses the active host and adds the plug-in folder to the hosts' preferences. Hosts are told
 * apart by text in their deployment target. Only hosts that cast to Resolume can be configured,
 * and any other host counts as configured. configureHosts configures idle hosts at once and hands
 * running ones to the stop dialog, whose callback configures them once they have stopped. Every
 * attempt goes through configureHost, which logs its outcome.
 */
#include "ui/HostSetup.h"

#include "catalogue/ApplicationManager.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/Resolume.h"
#include "ui/StopDialog.h"

#include <spdlog/spdlog.h>

namespace
{
// Matched as substrings of the deployment target, so any target that contains the text counts.
constexpr const char* generation6 = "resolume6";
constexpr const char* generation7 = "resolume7";
constexpr const char* runningError = "resolume running";

std::shared_ptr<Resolume> asResolume (const std::shared_ptr<InstalledApplication>& host)
{
    return std::dynamic_pointer_cast<Resolume> (host);
}

// Stops at the first match in list order; if that host is not a Resolume the result is null and
// later hosts are not tried.
std::shared_ptr<Resolume> firstOfGeneration (const ApplicationManager::ApplicationList& hosts, const char* generation)
{
    for (const auto& host : hosts)
        if (host->getDeploymentTarget().contains (generation))
            return asResolume (host);

    return nullptr;
}

// A host that is not a Resolume counts as configured, so configureHosts skips it and never offers
// it to the dialog.
bool isConfigured (const std::shared_ptr<InstalledApplication>& host)
{
    const auto resolume = asResolume (host);
    return resolume == nullptr || resolume->isConfigured();
}
}

void chooseActiveApplication (ApplicationManager& applications)
{
    if (applications.getActiveApplication() != nullptr)
        return;

    const auto& hosts = applications.getApplications();

    // A lone host is taken whatever its generation or type.
    if (hosts.size() == 1)
    {
        applications.setActiveApplication (hosts.getFirst());
        return;
    }

    // With several hosts generation 7 wins: [gen6, gen7] gives the gen7 host. With neither
    // generation found, no host is set and none stays active.
    if (auto newest = firstOfGeneration (hosts, generation7))
        applications.setActiveApplication (newest);
    else if (auto older = firstOfGeneration (hosts, generation6))
        applications.setActiveApplication (older);
}

juce::String configureHost (Resolume& host)
{
    juce::String outcome;

    // An already configured host counts as success and is logged as configured again; a running
    // host is left alone and reports runningError.
    if (host.isConfigured())
        outcome = {};
    else if (host.isRunning())
        outcome = runningError;
    else
        outcome = host.configure (getPluginFolder (host.getDeploymentTarget()));

    if (outcome.isEmpty())
        spdlog::info ("app: configured {}", host.getName().toStdString());
    else
        spdlog::error ("app: failed to configure {} {}", host.getName().toStdString(), outcome.toStdString());

    return outcome;
}

void configureHosts (ApplicationManager& applications)
{
    const auto hosts = applications.getApplications();
    StopDialog::Options options;

    for (const auto& host : hosts)
    {
        if (isConfigured (host))
            continue;

        // Only unconfigured Resolume hosts reach this point, because isConfigured passes every
        // other type.
        if (host->isRunning())
            options.applications.push_back (host);
        else if (auto resolume = asResolume (host))
            configureHost (*resolume);
    }

    if (options.applications.empty())
        return;

    auto* dialog = StopDialog::getInstance();

    // Without a dialog, running hosts stay unconfigured until configureHosts is called again.
    if (dialog == nullptr)
        return;

    options.title = "Setup";
    options.message = "Please close Resolume in order to proceed";
    options.doneText = "Thanks! That was quick.";
    options.showNotNow = false;

    const auto waiting = options.applications;
    // The callback configures from its own copy of the list; configureHost checks each host again,
    // so a host still running at that point only logs runningError.
    dialog->show (options, [waiting]
    {
        for (const auto& host : waiting)
            if (auto resolume = asResolume (host))
                configureHost (*resolume);
    });
}
