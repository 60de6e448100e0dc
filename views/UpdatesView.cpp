/*
 * Lists the assets that have an update bundle for the active deployment target and version, with
 * the program's own update inserted above them. The rows are rebuilt from scratch each time the
 * view gains a parent. An update that the UpdateManager announces between rebuilds is inserted at
 * the top.
 */
#include "views/UpdatesView.h"

#include "views/ApplicationUpdateListItem.h"

UpdatesView::UpdatesView (PluginManager& plugins, ApplicationManager& applicationManager, OrderManager& orderManager,
                          const User& signedInUser, UpdateManager& updateManager)
    : BaseListView (applicationManager, orderManager), PluginList (plugins), user (signedInUser), updates (updateManager)
{
    // The registration lasts the view's lifetime and is undone in the destructor.
    updates.addListener (this);
}

UpdatesView::~UpdatesView()
{
    updates.removeListener (this);
}

bool UpdatesView::include (const std::shared_ptr<Plugin>& asset)
{
    return asset->getUpdateBundle (applications.getActiveDeploymentTarget(), applications.getActiveVersion()) != nullptr;
}

void UpdatesView::parentHierarchyChanged()
{
    // Rebuilds only when the view is attached, not when it is taken off its parent.
    if (getParentComponent() != nullptr)
        refresh();
}

void UpdatesView::refresh()
{
    clear();

    for (const auto& asset : plugins)
        addItem (asset)->addButtons();

    // This is added after the asset rows, but insertFirstRow puts it above them.
    if (updates.isUpdateAvailable())
        addUpdateRow (updates.getLatestUpdate());

    if (getNumRows() == 0)
    {
        if (user.isSignedIn())
            showEmptyState ("Let's shop!", "You are fully up to date! :)");
        else
            showEmptyState (signInButtonText, signInMessage);
    }

    resized();
}

void UpdatesView::updateAvailable (const supdate::UpdateItem& item)
{
    addUpdateRow (item);
}

void UpdatesView::addUpdateRow (const supdate::UpdateItem& item)
{
    // A later announcement is dropped while an update row already holds the top.
    if (dynamic_cast<ApplicationUpdateListItem*> (getRow (0)) != nullptr)
        return;

    insertFirstRow (std::make_unique<ApplicationUpdateListItem> (updates, item));
}
