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

    for (const auto& id : removedIds)
        clearOwned (id);
}

void OwnedAssetMarker::markOwned (const juce::String& id)
{
    const auto asset = pluginManager.getOrCreatePlugin (id).first;
    asset->setOwned (true);

    const auto* record = store.findOwnedAsset (id);
    asset->setRecordedIdentity (record != nullptr ? record->name : juce::String(), asset->getType());
}

void OwnedAssetMarker::clearOwned (const juce::String& id)
{
    if (const auto asset = pluginManager.findPlugin (id))
        asset->setOwned (false);
}
