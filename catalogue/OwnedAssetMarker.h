#pragma once

#include "service/StoreListener.h"

class PluginManager;
class Store;

/** Keeps the catalogue's ownership in step with the owned-asset list: every owned asset is marked
    owned, made first when the catalogue lacks it and named from the list, and an asset that left the
    list loses the mark. The application object owns it and registers it with the user's Store.
    Main thread only. */
class OwnedAssetMarker : public StoreListener
{
public:
    /** Neither is owned; both must outlive the marker. */
    OwnedAssetMarker (PluginManager& pluginManager, const Store& store);

    void storeChanged (const juce::StringArray& ownedIds, const juce::StringArray& addedIds,
                       const juce::StringArray& removedIds) override;

private:
    void markOwned (const juce::String& id);
    void clearOwned (const juce::String& id);

    PluginManager& pluginManager;
    const Store& store;

    JUCE_DECLARE_NON_COPYABLE (OwnedAssetMarker)
};
