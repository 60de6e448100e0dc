#pragma once

#include "catalogue/PluginManager.h"
#include "catalogue/User.h"
#include "views/BaseListView.h"

/** The installed page: the plug-ins and Wire patches installed for the active host. */
class InstalledView : public BaseListView
{
public:
    InstalledView (PluginManager& plugins, ApplicationManager& applications, OrderManager& orders, const User& user);

    /** Builds the rows again from the catalogue. */
    void refresh();

    /** Whether the asset is a plug-in or Wire patch installed for the deployment target. */
    static bool isInstalledFor (const Plugin& asset, const juce::String& target);

    void parentHierarchyChanged() override;

private:
    PluginManager& plugins;
    const User& user;

    JUCE_DECLARE_NON_COPYABLE (InstalledView)
};
