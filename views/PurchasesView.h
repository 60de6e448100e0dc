#pragma once

#include "catalogue/PluginManager.h"
#include "views/BaseListView.h"
#include "views/PluginList.h"

/** The purchased page: the assets the user owns that are not installed for the active host yet;
    footage is always listed. */
class PurchasesView : public BaseListView,
                      public PluginList
{
public:
    PurchasesView (PluginManager& plugins, ApplicationManager& applications, OrderManager& orders);

    /** Builds the rows again from the catalogue. */
    void refresh();

    void parentHierarchyChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PurchasesView)
};
