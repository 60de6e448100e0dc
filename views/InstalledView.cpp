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
    if (getParentComponent() != nullptr)
        refresh();
}

void InstalledView::refresh()
{
    clear();
    const auto target = applications.getActiveDeploymentTarget();
    juce::Array<std::shared_ptr<Plugin>> assets;

    for (const auto& asset : plugins.getPlugins())
        if (isInstalledFor (*asset, target))
            assets.add (asset);

    sortRows (assets);

    for (const auto& asset : assets)
        addItem (asset);

    if (getNumRows() == 0)
    {
        if (user.isSignedIn())
            showEmptyState ("Browse", "You have currently no plugins installed. Click Browse to discover some awesome plugins.");
        else
            showEmptyState (signInButtonText, signInMessage);
    }

    resized();
}
