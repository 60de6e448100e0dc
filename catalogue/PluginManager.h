#pragma once

#include "catalogue/Plugin.h"
#include "service/Request.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <utility>

/** The catalogue: every asset the program knows, one shared Plugin per asset id for the whole run.
    Requests the catalogue, single assets and related assets from the store, merges the replies into
    the assets in place and relays the assets' notifications. Main thread only. */
class PluginManager : public Request::Listener,
                      public Plugin::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void catalogueRequestStarted() {}
        /** A catalogue reply was handled; ok when it came with status 200. */
        virtual void catalogueLoaded (bool /*ok*/) {}
        virtual void assetAdded (std::shared_ptr<Plugin>) {}
        /** The assets one catalogue reply created, in reply order. */
        virtual void assetsAdded (juce::Array<std::shared_ptr<Plugin>>) {}
        virtual void assetChanged (std::shared_ptr<Plugin>) {}
        virtual void installFinished (std::shared_ptr<Plugin>, Bundle*, juce::String /*message*/) {}
        virtual void assetUninstalled (std::shared_ptr<Plugin>, Bundle*) {}
        /** The ids of the related assets of the last fetchRelated; empty after a failure. */
        virtual void relatedAssetsLoaded (juce::StringArray /*ids*/) {}
        /** The same answer with the id of the asset it belongs to, for listeners that may have
            been overtaken by another fetchRelated. */
        virtual void relatedAssetsLoadedFor (const juce::String& /*assetId*/, juce::StringArray /*ids*/) {}
    };

    PluginManager();
    ~PluginManager() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Requests the whole catalogue, unless a catalogue request is already running. */
    void fetchPlugins();
    /** Requests one asset with the given include list. */
    void fetchPlugin (const juce::String& id, const juce::String& include);
    /** Requests the related assets of an asset; a related request still running is dropped. */
    void fetchRelated (std::shared_ptr<Plugin> asset);

    /** The asset with this id, made, kept and announced when there is none yet; the flag tells
        whether it was made now. */
    std::pair<std::shared_ptr<Plugin>, bool> getOrCreatePlugin (const juce::String& id);

    std::shared_ptr<Plugin> findPlugin (const juce::String& id) const;
    std::shared_ptr<Plugin> findPluginBySlug (const juce::String& slug) const;
    std::shared_ptr<Plugin> findPluginByName (const juce::String& name) const;

    /** In order of creation; the catalogue only grows. */
    const juce::Array<std::shared_ptr<Plugin>>& getPlugins() const { return plugins; }

    /** Up to five distinct tags of randomly drawn assets; none while the catalogue is small. */
    juce::StringArray getRandomTags() const;

    bool isLoading() const { return catalogueRequest != nullptr; }
    bool isInstalling() const;
    /** Whether a catalogue reply has brought assets. */
    bool hasAssets() const { return assetsLoaded; }

    /** Merges the assets of one successful catalogue reply's JSON into the catalogue, announces the
        assets it made and returns them. The catalogue counts as loaded once a reply held assets. */
    juce::Array<std::shared_ptr<Plugin>> mergeCatalogue (const juce::var& reply);

    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;

    void pluginChanged (Plugin* plugin) override;
    void pluginUninstalled (Plugin* plugin, Bundle* bundle) override;
    void installFinished (Plugin* plugin, Bundle* bundle, juce::String message) override;

private:
    void handleCatalogueReply (const Response& response);
    void handleAssetReply (const Response& response);
    void handleRelatedReply (const Response& response);
    std::shared_ptr<Plugin> mergeAsset (const juce::var& json, bool& created);
    std::shared_ptr<Plugin> findShared (const Plugin* plugin) const;
    void detachFrom (const std::shared_ptr<Request>& request);

    bool assetsLoaded = false;
    juce::ListenerList<Listener> listeners;
    std::shared_ptr<Request> catalogueRequest;
    std::shared_ptr<Request> relatedRequest;
    juce::String relatedAssetId;
    juce::Array<std::shared_ptr<Request>> assetRequests;
    juce::Array<std::shared_ptr<Plugin>> plugins;
    std::unordered_map<juce::String, std::shared_ptr<Plugin>> pluginsById;

    JUCE_DECLARE_NON_COPYABLE (PluginManager)
};
