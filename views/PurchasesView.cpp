/*
 * Lists the owned assets that are not installed for the active deployment target, rebuilding the
 * rows from the whole catalogue each time the view is placed in a parent or refresh is called,
 * then laying them out again.
 */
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
    const auto target = applications.getActiveDeploymentTarget();
    showAssets (pluginManager.getPlugins(),
                [&target] (const Plugin& asset) { return asset.isOwned() && ! InstalledView::isInstalledFor (asset, target); });

    resized();
}
