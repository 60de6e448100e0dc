/*
 * Applies each store change to the catalogue. Every owned id is marked owned, and is created
 * through getOrCreatePlugin when missing. Every removed id loses the mark when the catalogue has
 * it. The added list is not read.
 */
#include "catalogue/OwnedAssetMarker.h"

#include "catalogue/PluginManager.h"
#include "service/Store.h"

OwnedAssetMarker::OwnedAssetMarker (PluginManager& manager, const Store& storeToFollow)
    : pluginManager (manager), store (storeToFollow)
{
}

void OwnedAssetMarker::storeChanged (const juce::StringArray& ownedIds, const juce::StringArray&,
                                     const juce::StringArray& removedIds)
{
    for (const auto& id : ownedIds)
        markOwned (id);

    // Removed ids run after owned ones, so an id in both lists ends up not owned.
    for (const auto& id : removedIds)
        clearOwned (id);
}

void OwnedAssetMarker::markOwned (const juce::String& id)
{
    const auto asset = pluginManager.getOrCreatePlugin (id).first;
    asset->setOwned (true);

    // A record without a name must not blank the name the catalogue gave.
    const auto* record = store.findOwnedAsset (id);

    // The asset's own type is passed back unchanged; only the name comes from the record.
    if (record != nullptr && record->name.isNotEmpty())
        asset->setRecordedIdentity (record->name, asset->getType());
}

void OwnedAssetMarker::clearOwned (const juce::String& id)
{
    // Unlike markOwned, this does not create an asset the catalogue lacks just to clear it.
    if (const auto asset = pluginManager.findPlugin (id))
        asset->setOwned (false);
}
