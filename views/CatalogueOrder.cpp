/*
 * Orders catalogue assets for a host's target and version. makeKey reads each ordering fact from
 * an asset once, before compares two keys field by field, and sort pairs every asset with its key,
 * sorts the pairs with before and writes the assets back in place.
 */
#include "views/CatalogueOrder.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

CatalogueOrder::Key CatalogueOrder::makeKey (const Plugin& plugin, const juce::String& target, const Version& version)
{
    Key key;
    key.owned = plugin.isOwned();
    key.withoutThumbnail = plugin.getThumbnail().isEmpty();
    key.notInstalled = ! (plugin.isPluginOrWire() && plugin.getInstalledBundle (target) != nullptr);
    key.withoutBundle = plugin.getBestBundle (target, version) == nullptr;
    key.sort = plugin.getSort();
    key.createdAt = plugin.getCreatedAt();
    key.id = plugin.getId();
    return key;
}

bool CatalogueOrder::before (const Key& a, const Key& b)
{
    // false sorts before true; the larger sort value and the later creation go first.
    const auto rank = [] (const Key& k)
    {
        // Negating sort puts larger values first: sort 5 ranks as -5, below -2 from sort 2;
        // widening to int64 first keeps the negation of the smallest int in range.
        return std::make_tuple (k.owned, k.withoutThumbnail, k.notInstalled, k.withoutBundle, -(juce::int64) k.sort);
    };

    const auto ra = rank (a);
    const auto rb = rank (b);

    if (ra != rb)
        return ra < rb;

    if (a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;

    // Ties on every other field fall to the id, so only assets with the same id compare as equal.
    return a.id.compare (b.id) < 0;
}

void CatalogueOrder::sort (juce::Array<std::shared_ptr<Plugin>>& plugins, const juce::String& target, const Version& version)
{
    // Keys are made once per asset: a bundle choice per comparison would make a large catalogue slow.
    std::vector<std::pair<Key, std::shared_ptr<Plugin>>> keyed;
    keyed.reserve ((size_t) plugins.size());

    for (const auto& plugin : plugins)
        keyed.emplace_back (makeKey (*plugin, target, version), plugin);

    std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return before (a.first, b.first); });

    for (int i = 0; i < plugins.size(); ++i)
        plugins.set (i, keyed[(size_t) i].second);
}
