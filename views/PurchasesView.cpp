#include "views/PurchasesView.h"

#include "views/InstalledView.h"

PurchasesView::PurchasesView (PluginManager& plugins, ApplicationManager& applicationManager, OrderManager& orderManager)
    : BaseListView (applicationManager, orderManager), PluginList (plugins)
{
}

void PurchasesView::parentHierarchyChanged()
{
    if (getParentComponent() != nullptr)
        refresh();
}

void PurchasesView::refresh()
{
    clear();
    const auto target = applications.getActiveDeploymentTarget();
    juce::Array<std::shared_ptr<Plugin>> assets;

    for (const auto& asset : pluginManager.getPlugins())
        if (asset->isOwned() && ! InstalledView::isInstalledFor (*asset, target))
            assets.add (asset);

    sortRows (assets);

    for (const auto& asset : assets)
        addItem (asset)->addButtons();

    resized();
}
