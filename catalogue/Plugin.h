#pragma once

#include "catalogue/Bundle.h"
#include "catalogue/Rating.h"
#include "service/Version.h"

#include <juce_core/juce_core.h>

#include <memory>

/** One asset of the store: an FFGL plug-in, a Wire patch or a footage pack, with its downloadable
    bundles. Made only by the catalogue manager, which keeps it for the life of the program; later
    data for the same id updates the same object. Held through shared pointers. Main thread only. */
class Plugin : public std::enable_shared_from_this<Plugin>
{
public:
    /** Everything that observes an asset. The pointers are the asset itself and one of its bundles. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A field of the asset or of one of its bundles changed. */
        virtual void pluginChanged (Plugin*) {}
        /** A bundle was uninstalled. */
        virtual void pluginUninstalled (Plugin*, Bundle*) {}
        /** An install of the bundle was asked for. */
        virtual void installStarted (Plugin*, Bundle*) {}
        /** The install ended; the message is empty on success, else the reason in English. */
        virtual void installFinished (Plugin*, Bundle*, juce::String /*message*/) {}
    };

    explicit Plugin (const juce::String& id);

    /** Fills the asset from one asset object of the store's JSON, then tells the listeners. */
    void parse (const juce::var& json);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const juce::String& getId() const { return id; }
    const juce::String& getType() const { return type; }
    const juce::String& getTypeDisplay() const { return typeDisplay; }
    const juce::String& getName() const { return name; }
    const juce::String& getSlug() const { return slug; }
    const juce::String& getDescription() const { return description; }
    const juce::StringArray& getScopes() const { return scopes; }
    const juce::String& getPriceText() const { return priceText; }
    const juce::String& getFfglId() const { return ffglId; }
    /** Euro cents. */
    int getPrice() const { return price; }
    const juce::String& getAuthorName() const { return authorName; }
    const juce::StringArray& getTags() const { return tags; }
    const juce::StringArray& getImages() const { return images; }
    int getNumParameters() const { return numParameters; }
    /** ms since 1970 */
    juce::int64 getCreatedAt() const { return createdAt; }
    const juce::URL& getThumbnail() const { return thumbnail; }
    const juce::URL& getThumbnailLarge() const { return thumbnailLarge; }
    const juce::URL& getSprite() const { return sprite; }
    const juce::StringArray& getVideos() const { return videos; }
    bool isOwned() const { return owned; }
    int getSort() const { return sort; }
    bool isTryable() const { return tryable; }
    const Rating& getUserRating() const { return userRating; }
    const juce::String& getCategory() const { return category; }
    /** In order of first appearance; bundles are never removed. */
    const juce::Array<std::shared_ptr<Bundle>>& getBundles() const { return bundles; }

    /** The owned-asset list decides this; listeners hear of a change. */
    void setOwned (bool isOwnedNow);
    /** Copies the rating and tells the listeners. */
    void setRating (const Rating& rating);

    bool isWire() const;
    bool isPluginOrWire() const;
    bool isFootage() const;

    /** The bundle with exactly this scope and an equal version, or empty. */
    std::shared_ptr<Bundle> findBundle (const juce::String& scope, const Version& version) const;

    /** The bundle for this scope and version, appended (and announced) when there is none yet. */
    std::shared_ptr<Bundle> getOrCreateBundle (const juce::String& scope, const Version& version);

    /** Whether an install of one of its bundles is under way. */
    bool isInstalling() const { return currentBundle != nullptr; }

    /** "Windows" and "MacOs", as far as the bundles' scopes name them. */
    juce::StringArray getPlatforms() const;
    /** The host generations the bundles are for, as the detail page lists them. */
    juce::StringArray getHosts() const;
    /** The bundle updated last; the earlier one on a tie. */
    std::shared_ptr<Bundle> getNewestBundle() const;

    /** The first installed bundle that a host with this deployment target loads. */
    std::shared_ptr<Bundle> getInstalledBundle (const juce::String& target) const;
    /** Whether a bundle for this deployment target is installed; "" asks for the active host's. */
    bool isInstalled (const juce::String& target = {}) const;
    /** The bundle to install on a host with this deployment target and version. */
    std::shared_ptr<Bundle> getBestBundle (const juce::String& target, const Version& hostVersion) const;
    /** The bundle that would replace the installed one for this host, or empty. */
    std::shared_ptr<Bundle> getUpdateBundle (const juce::String& target, const Version& hostVersion) const;

private:
    void parseTexts (const juce::var& json);
    void parseBundles (const juce::var& list);
    void sendChanged();

    juce::ListenerList<Listener> listeners;
    const juce::String id;
    juce::String type;
    juce::String typeDisplay;
    juce::String name;
    juce::String slug;
    juce::String description;
    juce::StringArray scopes;
    juce::String priceText;
    juce::String ffglId;
    int price = 0;
    juce::String authorName;
    juce::StringArray tags;
    juce::StringArray images;
    int numParameters = 0;
    juce::int64 createdAt = 0;
    juce::URL thumbnail;
    juce::URL thumbnailLarge;
    juce::URL sprite;
    juce::StringArray videos;
    bool owned = false;
    int sort = 0;
    bool tryable = false;
    Rating userRating;
    juce::String category;
    std::shared_ptr<Bundle> currentBundle;  ///< the bundle being installed, set by the install road
    juce::Array<std::shared_ptr<Bundle>> bundles;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};
