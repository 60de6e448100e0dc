#pragma once

#include "catalogue/Bundle.h"
#include "catalogue/Rating.h"
#include "service/Request.h"
#include "service/Version.h"

#include <juce_core/juce_core.h>

#include <memory>

class DownloadFolder;

/** One asset of the store: an FFGL plug-in, a Wire patch or a footage pack, with its downloadable
    bundles. Made only by the catalogue manager, which keeps it for the life of the program; later
    data for the same id updates the same object. Held through shared pointers. Main thread only. */
class Plugin : public std::enable_shared_from_this<Plugin>,
               public Request::Listener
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
    /** Cancels a download that still runs. */
    ~Plugin() override;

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
    /** The price the store's last reply gave, before any discount of the user's. */
    int getStorePrice() const { return storePrice; }
    /** Shows another price (a discount of the user's); listeners hear of a change. */
    void setPrice (int cents);
    const juce::String& getAuthorName() const { return authorName; }
    const juce::StringArray& getTags() const { return tags; }
    const juce::StringArray& getImages() const { return images; }
    int getNumParameters() const { return numParameters; }
    /** ms since 1970 */
    juce::int64 getCreatedAt() const { return createdAt; }
    juce::URL getThumbnail() const { return juce::URL (thumbnail); }
    juce::URL getThumbnailLarge() const { return juce::URL (thumbnailLarge); }
    juce::URL getSprite() const { return juce::URL (sprite); }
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
    /** The name and kind the local record of installed bundles keeps, set before the catalogue
        arrives; nobody is told. */
    void setRecordedIdentity (const juce::String& recordedName, const juce::String& recordedType);

    bool isWire() const;
    bool isPluginOrWire() const;
    bool isFootage() const;

    /** The bundle with exactly this scope and an equal version, or empty. */
    std::shared_ptr<Bundle> findBundle (const juce::String& scope, const Version& version) const;

    /** The bundle for this scope and version, appended (and announced) when there is none yet. */
    std::shared_ptr<Bundle> getOrCreateBundle (const juce::String& scope, const Version& version);

    /** Whether an install of one of its bundles is under way. */
    bool isInstalling() const { return currentBundle != nullptr; }

    /** Starts installing the bundle: its archive is downloaded into a fresh folder and then placed
        by the current BundleInstaller. Listeners hear installStarted now and installFinished when it
        ends, with an empty message on success. */
    void install (std::shared_ptr<Bundle> bundle);
    /** Cancels a running download; the install then ends as a failed download. */
    void cancelDownload();
    /** Bytes of the running download so far, and its expected total (never below the bytes so far). */
    juce::int64 getDownloadedBytes() const { return downloadedBytes; }
    juce::int64 getTotalBytes() const { return totalBytes; }

    /** Deletes what the install of the bundle placed, as far as it lies in the program's own folders
        and no other installed bundle of the asset uses it, then forgets the install and tells the
        listeners. An error text, empty on success. */
    juce::String uninstall (std::shared_ptr<Bundle> bundle);

    void requestProgress (std::shared_ptr<Request> request, juce::int64 bytesDone, juce::int64 bytesTotal) override;
    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;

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
    void parseTexts (const juce::NamedValueSet& fields);
    void parseBundles (const juce::var& list);
    void sendChanged();

    juce::String refusalFor (const std::shared_ptr<Bundle>& bundle) const;
    juce::String startDownload (const std::shared_ptr<Bundle>& bundle);
    juce::File prepareArchive();
    juce::File prepareFootageArchive();
    void followRedirect (const juce::URL& target);
    void handleDownloadEnd (const Response& response);
    void finishInstall (const juce::String& message);
    void discardFailedDownload (const Bundle& bundle);
    bool removeInstalledContent (const Bundle& bundle) const;
    juce::File removalFor (const Bundle& bundle) const;
    bool isUsedByAnotherBundle (const juce::File& path, const Bundle& bundle) const;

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
    int storePrice = 0;
    juce::String authorName;
    juce::StringArray tags;
    juce::StringArray images;
    int numParameters = 0;
    juce::int64 createdAt = 0;
    // Addresses stay text until they are used: a catalogue holds thousands, and reads them again on
    // every reply.
    juce::String thumbnail;
    juce::String thumbnailLarge;
    juce::String sprite;
    juce::StringArray videos;
    bool owned = false;
    int sort = 0;
    bool tryable = false;
    Rating userRating;
    juce::String category;
    juce::int64 downloadedBytes = 0;
    juce::int64 totalBytes = 0;
    std::unique_ptr<DownloadFolder> downloadFolder;
    juce::File createdFootageFolder;  ///< made for the running footage download, removed if it stays empty
    std::shared_ptr<Bundle> currentBundle;  ///< the bundle being installed
    juce::Array<std::shared_ptr<Bundle>> bundles;
    std::shared_ptr<Request> downloadRequest;
    bool redirectFollowed = false;  ///< the store's redirect is followed once per install

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};
