/*
 * Lists the plug-ins and Wire patches installed for the active host's deployment target. The rows
 * are rebuilt each time the view gets a parent. An empty list shows a browse message or a sign-in
 * prompt, depending on whether the user is signed in.
 */
#include "views/InstalledView.h"

InstalledView::InstalledView (PluginManager& pluginManager, ApplicationManager& applicationManager, OrderManager& orderManager,
                              const User& signedInUser)
    : BaseListView (applicationManager, orderManager), plugins (pluginManager), user (signedInUser)
{
}

bool InstalledView::isInstalledFor (const Plugin& asset, const juce::String& target)
{
    return asset.isPluginOrWire() && asset.getInstalledBundle (target) != nullptr;
}

void InstalledView::parentHierarchyChanged()
{
    // The rows are rebuilt on every attach, so they reflect installs made since the view was last
    // shown. Detaching does nothing.
    if (getParentComponent() != nullptr)
        refresh();
}

void InstalledView::refresh()
{
    const auto target = applications.getActiveDeploymentTarget();
    // The filter captures target by reference, which holds only because showAssets uses it within
    // this call.
    showAssets (plugins.getPlugins(), [&target] (const Plugin& asset) { return isInstalledFor (asset, target); });

    if (getNumRows() == 0)
    {
        if (user.isSignedIn())
            showEmptyState ("Browse", "You have currently no plugins installed. Click Browse to discover some awesome plugins.");
        else
            showEmptyState (signInButtonText, signInMessage);
    }

    resized();
}
