#include "catalogue/PluginManager.h"

#include "catalogue/CatalogueJson.h"
#include "service/Endpoints.h"

#include <spdlog/spdlog.h>

namespace
{
// Keys of the store's replies, made once rather than on every look-up.
const juce::Identifier dataKey { "data" };
const juce::Identifier idKey { "id" };

constexpr int httpOk = 200;
constexpr int fewestAssetsForTags = 6;
constexpr int maxTagDraws = 10;
constexpr int maxRandomTags = 5;

bool succeeded (const Response& response)
{
    return response.getErrorKind() == Response::none && response.getStatus() == httpOk;
}

const juce::Array<juce::var>* dataArray (const juce::var& reply)
{
    return reply[dataKey].getArray();
}

juce::Random& threadRandom()
{
    thread_local juce::Random random;
    return random;
}
}

PluginManager::PluginManager() = default;

PluginManager::~PluginManager()
{
    // Requests and assets can outlive the manager (the pool and other holders share them), so it
    // leaves every list it joined.
    for (const auto& request : assetRequests)
    {
        request->removeListener (this);
        request->cancel();
    }

    detachFrom (catalogueRequest);
    detachFrom (relatedRequest);

    for (const auto& plugin : plugins)
        plugin->removeListener (this);
}

void PluginManager::detachFrom (const std::shared_ptr<Request>& request)
{
    if (request != nullptr)
        request->removeListener (this);
}

void PluginManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void PluginManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void PluginManager::fetchPlugins()
{
    if (catalogueRequest != nullptr)
        return;

    catalogueRequest = endpoints::createCatalogueRequest();
    catalogueRequest->addListener (this)->start();
    listeners.call ([] (Listener& l) { l.catalogueRequestStarted(); });
}

void PluginManager::fetchPlugin (const juce::String& id, const juce::String& include)
{
    auto request = endpoints::createAssetRequest (id, include);
    assetRequests.add (request);
    request->addListener (this)->start();
}

void PluginManager::fetchRelated (std::shared_ptr<Plugin> asset)
{
    if (asset == nullptr)
        return;

    if (relatedRequest != nullptr)
    {
        relatedRequest->removeListener (this);
        relatedRequest->cancel();
        relatedRequest.reset();
    }

    relatedAssetId = asset->getId();
    relatedRequest = endpoints::createRelatedAssetsRequest (relatedAssetId);
    relatedRequest->addListener (this)->start();
}

std::pair<std::shared_ptr<Plugin>, bool> PluginManager::getOrCreatePlugin (const juce::String& id)
{
    if (auto existing = findPlugin (id))
        return { existing, false };

    auto plugin = std::make_shared<Plugin> (id);
    plugin->addListener (this);
    plugins.add (plugin);
    pluginsById.emplace (id, plugin);
    listeners.call ([&plugin] (Listener& l) { l.assetAdded (plugin); });
    return { plugin, true };
}

std::shared_ptr<Plugin> PluginManager::findPlugin (const juce::String& id) const
{
    // Ids never change and assets are never removed, so an index by id always agrees with the
    // list; a scan per element would make a full catalogue quadratic.
    const auto found = pluginsById.find (id);
    return found != pluginsById.end() ? found->second : nullptr;
}

std::shared_ptr<Plugin> PluginManager::findPluginBySlug (const juce::String& slug) const
{
    for (const auto& plugin : plugins)
        if (plugin->getSlug() == slug)
            return plugin;

    return {};
}

std::shared_ptr<Plugin> PluginManager::findPluginByName (const juce::String& name) const
{
    for (const auto& plugin : plugins)
        if (plugin->getName() == name)
            return plugin;

    return {};
}

juce::StringArray PluginManager::getRandomTags() const
{
    juce::StringArray tags;

    if (plugins.size() < fewestAssetsForTags)
        return tags;

    auto& random = threadRandom();

    for (int draw = 0; draw < maxTagDraws && tags.size() < maxRandomTags; ++draw)
    {
        const auto& assetTags = plugins.getUnchecked (random.nextInt (plugins.size()))->getTags();

        if (! assetTags.isEmpty())
            tags.addIfNotAlreadyThere (assetTags[random.nextInt (assetTags.size())]);
    }

    return tags;
}

bool PluginManager::isInstalling() const
{
    for (const auto& plugin : plugins)
        if (plugin->isInstalling())
            return true;

    return false;
}

std::shared_ptr<Plugin> PluginManager::mergeAsset (const juce::var& json, bool& created)
{
    created = false;
    const auto id = cataloguejson::readText (json[idKey]);

    // Without an id there is nothing to merge into: such an element would become an asset that no
    // later reply can ever update.
    if (! json.isObject() || id.isEmpty())
    {
        spdlog::warn ("Skipped an asset without id in a store reply");
        return {};
    }

    auto [plugin, isNew] = getOrCreatePlugin (id);
    plugin->parse (json);
    created = isNew;
    return plugin;
}

juce::Array<std::shared_ptr<Plugin>> PluginManager::mergeCatalogue (const juce::var& reply)
{
    juce::Array<std::shared_ptr<Plugin>> added;
    const auto* elements = dataArray (reply);

    if (elements == nullptr)
        return added;

    auto merged = false;

    for (const auto& element : *elements)
    {
        bool created;

        if (auto plugin = mergeAsset (element, created))
        {
            merged = true;

            if (created)
                added.add (plugin);
        }
    }

    if (! added.isEmpty())
        listeners.call ([&added] (Listener& l) { l.assetsAdded (added); });

    // A reply whose assets all existed already (read from the local database or the owned list)
    // still means the catalogue has loaded.
    if (merged)
        assetsLoaded = true;

    return added;
}

void PluginManager::requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response)
{
    if (request == nullptr || response == nullptr)
        return;

    if (request == catalogueRequest)
    {
        handleCatalogueReply (*response);
        catalogueRequest.reset();
    }
    else if (request == relatedRequest)
    {
        // Dropped first: a listener may start the next related request while it hears this one.
        relatedRequest.reset();
        handleRelatedReply (*response);
    }
    else if (assetRequests.contains (request))
    {
        handleAssetReply (*response);
        assetRequests.removeFirstMatchingValue (request);
    }
}

void PluginManager::handleCatalogueReply (const Response& response)
{
    // A reply without an asset list (an empty body parses as void) is as broken as one that does
    // not parse at all.
    const auto ok = succeeded (response) && dataArray (response.getJson()) != nullptr;

    if (ok)
        mergeCatalogue (response.getJson());

    listeners.call ([ok] (Listener& l) { l.catalogueLoaded (ok); });
}

void PluginManager::handleAssetReply (const Response& response)
{
    if (! succeeded (response))
        return;

    bool created;
    mergeAsset (response.getJson(), created);
}

void PluginManager::handleRelatedReply (const Response& response)
{
    juce::StringArray ids;

    if (succeeded (response))
        if (const auto* elements = dataArray (response.getJson()))
            for (const auto& element : *elements)
                ids.add (cataloguejson::readText (element[idKey]));

    // A listener may ask again from inside the call, so the answer's asset is read first.
    const auto assetId = relatedAssetId;
    listeners.call ([&ids, &assetId] (Listener& l)
    {
        l.relatedAssetsLoaded (ids);
        l.relatedAssetsLoadedFor (assetId, ids);
    });
}

std::shared_ptr<Plugin> PluginManager::findShared (const Plugin* plugin) const
{
    return plugin != nullptr ? findPlugin (plugin->getId()) : nullptr;
}

void PluginManager::pluginChanged (Plugin* plugin)
{
    if (auto asset = findShared (plugin))
        listeners.call ([&asset] (Listener& l) { l.assetChanged (asset); });
}

void PluginManager::pluginUninstalled (Plugin* plugin, Bundle* bundle)
{
    if (auto asset = findShared (plugin))
        listeners.call ([&asset, bundle] (Listener& l) { l.assetUninstalled (asset, bundle); });
}

void PluginManager::installFinished (Plugin* plugin, Bundle* bundle, juce::String message)
{
    if (auto asset = findShared (plugin))
        listeners.call ([&asset, bundle, &message] (Listener& l) { l.installFinished (asset, bundle, message); });
}
