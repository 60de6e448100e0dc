#pragma once

#include "catalogue/PluginManager.h"
#include "catalogue/User.h"
#include "update/UpdateManager.h"
#include "views/BaseListView.h"
#include "views/PluginList.h"

/** The updates page: the program's own update first, then the assets with a newer bundle for the
    active host. Its rows are built when the page is shown, not when the list changes. */
class UpdatesView : public BaseListView,
                    public PluginList,
                    public UpdateManager::Listener
{
public:
    UpdatesView (PluginManager& plugins, ApplicationManager& applications, OrderManager& orders, const User& user,
                 UpdateManager& updates);
    ~UpdatesView() override;

    /** Builds the rows again. */
    void refresh();

    bool include (const std::shared_ptr<Plugin>& asset) override;
    void updateAvailable (const supdate::UpdateItem& item) override;
    void parentHierarchyChanged() override;

private:
    void addUpdateRow (const supdate::UpdateItem& item);

    const User& user;
    UpdateManager& updates;

    JUCE_DECLARE_NON_COPYABLE (UpdatesView)
};
