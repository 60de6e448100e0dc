/*
 * Provides two confirmation prompts for Wire assets. Each returns false without asking for other
 * assets or when no conflict is found. Otherwise each asks through the Prompter and returns true
 * when the user declines.
 */
#include "ui/WirePrompts.h"

#include "ui/Prompter.h"

namespace
{
constexpr int wireGeneration = 7;
constexpr int firstWireMinor = 4;
constexpr int shownVersionComponents = 3;

bool isWireAsset (const std::shared_ptr<Plugin>& plugin)
{
    return plugin != nullptr && plugin->isWire();
}
}

bool confirmWireVersion (const juce::String& action, const std::shared_ptr<Plugin>& plugin,
                         const ActiveHostProvider& host)
{
    if (! isWireAsset (plugin))
        return false;

    const auto hostVersion = host.getActiveVersion();
    const auto bundle = plugin->getBestBundle (host.getActiveDeploymentTarget(), hostVersion);

    // Asks nothing when there is no bundle, or when the bundle sets no lowest host version.
    if (bundle == nullptr || ! bundle->hasMinimumHostVersion())
        return false;

    const auto& minimum = bundle->getMinimumHostVersion();

    if (! versionLessThan (hostVersion, minimum))
        return false;

    const auto title = "Incompatible with Resolume version " + versionToString (hostVersion, shownVersionComponents);
    const auto message = "You are about to " + action
                         + " a Wire plugin. This plugin is supported from Resolume version "
                         + versionToString (minimum, shownVersionComponents)
                         + " and up. This plugin will not work correctly with your current version.\n\n"
                           " Do you want to continue?";

    // The result is inverted: a confirmed prompt yields false, so callers carry on.
    return ! Prompter::get().confirm (title, message);
}

bool confirmWirePurchase (const std::shared_ptr<Plugin>& plugin, const ActiveHostProvider& host)
{
    if (! isWireAsset (plugin))
        return false;

    const auto version = host.getActiveVersion();

    // Asks only for versions 7.0 to 7.3. [7, 3] asks while [7, 4] and [6, 2] do not, and a version
    // with fewer than two parts never asks.
    if (version.size() < 2 || version[0] != wireGeneration || version[1] >= firstWireMinor)
        return false;

    // Example: version [7, 2] puts 7.2 in the title.
    const auto title = "Incompatible with Resolume " + juce::String (wireGeneration) + "." + juce::String (version[1]);
    const juce::String message = "You are about to purchase a Wire plugin. Wire plugins are supported by Resolume "
                                 "7.4 and up. This plugin will not work with your current version.\n\n"
                                 " Do you want to continue?";

    return ! Prompter::get().confirm (title, message);
}
