/*
 * Keeps one store asset's catalogue fields and bundles, picks the bundle a host should install or
 * update to, and drives an install from download to placement and back out again on uninstall.
 * parse fills the fields from the store's JSON and merges bundles by scope and version, so
 * repeated replies update the same Bundle objects. install checks the bundle with refusalFor,
 * downloads its archive into a fresh DownloadFolder (or into the footage folder), follows at most
 * one redirect of the store, hands the file to the current BundleInstaller and ends in
 * finishInstall, which tells the listeners. currentBundle marks a running install from install
 * until finishInstall. uninstall removes placed content through PlacementRecord or through a
 * folder removal limited to the program's own folders.
 */
#include "catalogue/Plugin.h"

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/BundleInstaller.h"
#include "catalogue/CatalogueJson.h"
#include "catalogue/DownloadAddress.h"
#include "catalogue/DownloadFolder.h"
#include "catalogue/FilePlacement.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/PathSafety.h"
#include "catalogue/PlacementRecord.h"
#include "catalogue/PriceText.h"
#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"
#include "service/Endpoints.h"
#include "service/RequestPool.h"
#include "service/Settings.h"

#include <spdlog/spdlog.h>

#include <functional>

namespace
{
// Keys of an asset object in the store's JSON, made once: a key made from text on every look-up
// costs a lock and a search of the framework's string pool.
const juce::Identifier authorKey { "author" };
// The store spells the key of an asset's bundle list this way.
const juce::Identifier bundleListKey { "bundels" };
const juce::Identifier categoryKey { "category" };
const juce::Identifier createdAtKey { "created_at" };
const juce::Identifier descriptionKey { "description" };
const juce::Identifier ffglIdKey { "ffgl_id" };
const juce::Identifier imagesKey { "images" };
const juce::Identifier isTryableKey { "is_tryable" };
const juce::Identifier nameKey { "name" };
const juce::Identifier numParametersKey { "num_parameters" };
const juce::Identifier priceKey { "price" };
const juce::Identifier scopesKey { "scopes" };
const juce::Identifier slugKey { "slug" };
const juce::Identifier sortKey { "sort" };
const juce::Identifier spriteKey { "sprite" };
const juce::Identifier tagsKey { "tags" };
const juce::Identifier thumbnailKey { "thumbnail" };
const juce::Identifier thumbnailLargeKey { "thumbnail_large" };
const juce::Identifier typeKey { "type" };
const juce::Identifier typeDisplayKey { "type_display" };
const juce::Identifier versionKey { "version" };
const juce::Identifier videosKey { "videos" };

using BundleList = juce::Array<std::shared_ptr<Bundle>>;
using ComesBefore = std::function<bool (const Bundle&, const Bundle&)>;

// Kinds are compared exactly and case-sensitively by isOneOf, while isFootage compares its kind
// ignoring case.
constexpr const char* wireKinds[] = { "wire_effect", "wire_source", "wire_mixer" };
constexpr const char* pluginKinds[] = { "plugin_effect", "plugin_source", "plugin_mixer" };
constexpr const char* footageKind = "footage";

// anyScope looks for these as parts inside a bundle's scope, so one scope that contains several
// parts counts for each of them.
constexpr const char* windowsPlatform = "win64";
constexpr const char* macPlatform = "macOs";
constexpr const char* generationSix = "resolume6";
constexpr const char* generationSeven = "resolume7";

// Only 302 is treated as the store's redirect; any other status goes on to handleDownloadEnd,
// which accepts nothing but 200.
constexpr int httpOk = 200;
constexpr int httpFound = 302;
constexpr const char* locationHeader = "Location";
constexpr const char* archiveExtension = ".zip";
constexpr const char* footageDownloadExtension = ".download";
constexpr const char* downloadFailedText = "Failed to download bundle.";

// Read together with the Location header in requestFinished; a redirect answer without that header
// ends as a failed download.
bool answeredWithRedirect (const Response& response)
{
    // A redirect without a body ends as a failed download, which keeps the status as the previous one.
    return response.getStatus() == httpFound || (response.getStatus() == 0 && response.getPreviousStatus() == httpFound);
}

// Header names are matched ignoring case; the first matching key wins, and the result is empty
// when none matches.
juce::String headerValue (const juce::StringPairArray& headers, const juce::String& name)
{
    for (const auto& key : headers.getAllKeys())
        if (key.equalsIgnoreCase (name))
            return headers[key];

    return {};
}

// The footage path from the settings is used only when it is absolute; with no Settings instance,
// or an empty or relative path, the user's documents folder is used.
juce::File footageBaseFolder()
{
    auto* settings = Settings::getInstance();
    const auto path = settings != nullptr ? settings->getFootagePath() : juce::String();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : SpecialFolders::getDocumentsFolder();
}

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

// The count is deduced from the array, so adding a kind to one of the arrays above is enough.
template <size_t count>
bool isOneOf (const juce::String& text, const char* const (&kinds)[count])
{
    for (const auto* kind : kinds)
        if (text == kind)
            return true;

    return false;
}

// An empty scope fits every target; otherwise the scope must equal the target exactly, so an empty
// target matches only bundles without a scope.
bool matchesTarget (const Bundle& bundle, const juce::String& target)
{
    return bundle.getScope().isEmpty() || bundle.getScope() == target;
}

// A bundle with an empty scope counts for every part, so a single unscoped bundle makes
// getPlatforms list both Windows and MacOs.
bool anyScope (const BundleList& bundles, const char* part)
{
    for (const auto& bundle : bundles)
        if (bundle->getScope().isEmpty() || bundle->getScope().contains (part))
            return true;

    return false;
}

// A minimum equal to the host's version still suits; only a minimum above it rules the bundle out.
bool isSuitable (const Bundle& bundle, const Version& hostVersion)
{
    return ! bundle.hasMinimumHostVersion() || ! versionGreaterThan (bundle.getMinimumHostVersion(), hostVersion);
}

bool newerAndNeedsNewerHost (const Bundle& a, const Bundle& b)
{
    if (! versionGreaterThan (a.getVersion(), b.getVersion()))
        return false;

    if (a.hasMinimumHostVersion() && b.hasMinimumHostVersion())
        return versionGreaterThan (a.getMinimumHostVersion(), b.getMinimumHostVersion());

    return true;
}

// The plain version ordering, used only when no matching bundle suits the host.
bool newer (const Bundle& a, const Bundle& b)
{
    return versionGreaterThan (a.getVersion(), b.getVersion());
}

/** The first bundle after a stable insertion ordering. The test need not be a strict weak order
    (two bundles may each fail to come before the other while a third comes before only one), so the
    walk is done exactly this way rather than by a library sort, whose result would differ. */
std::shared_ptr<Bundle> firstAfterInsertion (const BundleList& candidates, const ComesBefore& comesBefore)
{
    BundleList ordered;

    for (const auto& candidate : candidates)
    {
        // Only the current head is tested here; a candidate that beats it goes straight to the
        // front.
        if (ordered.isEmpty() || comesBefore (*candidate, *ordered.getFirst()))
        {
            ordered.insert (0, candidate);
            continue;
        }

        // Walks back from the end while the candidate beats the element before it. Example: with
        // [A] and a candidate B that does not beat A, B lands after A, so the earlier of two
        // equals stays first.
        auto position = ordered.size();

        while (position > 0 && comesBefore (*candidate, *ordered.getUnchecked (position - 1)))
            --position;

        ordered.insert (position, candidate);
    }

    // Both callers pass a non-empty list, so a first element exists.
    return ordered.getFirst();
}
}

Plugin::Plugin (const juce::String& assetId) : id (assetId)
{
}

Plugin::~Plugin()
{
    // The listener is removed before the cancel, so this object is no longer registered with the
    // request when it is cancelled.
    if (downloadRequest != nullptr)
    {
        downloadRequest->removeListener (this);
        downloadRequest->cancel();
    }
}

void Plugin::addListener (Listener* listener)
{
    // Null listeners are ignored.
    if (listener != nullptr)
        listeners.add (listener);
}

void Plugin::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void Plugin::sendChanged()
{
    listeners.call ([this] (Listener& l) { l.pluginChanged (this); });
}

void Plugin::parse (const juce::var& json)
{
    using namespace cataloguejson;

    // Numbers and flags are assigned from every reply, while texts and lists go through
    // keepOrReplace.
    const auto& fields = fieldsOf (json);
    parseTexts (fields);
    keepOrReplace (thumbnail, readWebAddress (fields[thumbnailKey]));
    keepOrReplace (thumbnailLarge, readWebAddress (fields[thumbnailLargeKey]));
    keepOrReplace (sprite, readWebAddress (fields[spriteKey]));
    sort = readLeadingInt (fields[sortKey]);
    keepOrReplace (videos, stringArrayFromVar (fields[videosKey]));
    keepOrReplace (tags, stringArrayFromVar (fields[tagsKey]));
    keepOrReplace (images, stringArrayFromVar (fields[imagesKey]));
    keepOrReplace (scopes, stringArrayFromVar (fields[scopesKey]));
    tryable = readBool (fields[isTryableKey]);
    keepOrReplace (category, readText (fields[categoryKey]));
    storePrice = readInt (fields[priceKey]);

    // The text is made only for a new price: the same price always reads the same.
    if (price != storePrice || priceText.isEmpty())
        priceText = formatPrice (storePrice);

    // Each reply puts back the store's price, replacing a discount set through setPrice until it
    // is set again.
    price = storePrice;

    // A reply without the author leaves the name of an earlier one.
    const auto& author = fields[authorKey];

    if (! author.isVoid())
        keepOrReplace (authorName, readText (fieldsOf (author)[nameKey]));

    numParameters = readInt (fields[numParametersKey]);
    createdAt = readMilliseconds (fields[createdAtKey]);
    // Bundles are merged after the asset's own fields; getOrCreateBundle has already announced
    // each new bundle.
    parseBundles (fields[bundleListKey]);
    // One announcement covers the whole reply.
    sendChanged();
}

void Plugin::parseTexts (const juce::NamedValueSet& fields)
{
    using cataloguejson::keepOrReplace;
    using cataloguejson::readText;

    keepOrReplace (name, readText (fields[nameKey]));
    keepOrReplace (slug, readText (fields[slugKey]));
    keepOrReplace (type, readText (fields[typeKey]));
    keepOrReplace (ffglId, readText (fields[ffglIdKey]));
    keepOrReplace (typeDisplay, readText (fields[typeDisplayKey]));
    keepOrReplace (description, readText (fields[descriptionKey]));
}

void Plugin::parseBundles (const juce::var& list)
{
    const auto* elements = list.getArray();

    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
    {
        const auto& fields = cataloguejson::fieldsOf (element);
        const auto bundleScopes = stringArrayFromVar (fields[scopesKey]);
        const auto versionText = cataloguejson::readText (fields[versionKey]);

        // Scope and version together identify a bundle, so an element without version text is
        // skipped.
        if (versionText.isEmpty())
            continue;

        const auto version = parseVersion (versionText);
        std::shared_ptr<Bundle> firstRead;

        // One Bundle per listed scope. The first parses the element; each later one copies the
        // catalogue fields of the bundle before it, so the element is parsed once however many
        // scopes it lists. An element with no scopes makes no bundle.
        for (const auto& scope : bundleScopes)
        {
            auto bundle = getOrCreateBundle (scope, version);

            if (firstRead == nullptr)
                bundle->parse (element, scope);
            else
                bundle->copyCatalogueFields (*firstRead);

            firstRead = bundle;
        }
    }
}

void Plugin::setPrice (int cents)
{
    // An unchanged price leaves the text as it is and tells no one.
    if (price == cents)
        return;

    price = cents;
    priceText = formatPrice (price);
    sendChanged();
}

void Plugin::setOwned (bool isOwnedNow)
{
    if (owned == isOwnedNow)
        return;

    owned = isOwnedNow;
    sendChanged();
}

void Plugin::setRating (const Rating& rating)
{
    userRating = rating;
    sendChanged();
}

void Plugin::setRecordedIdentity (const juce::String& recordedName, const juce::String& recordedType)
{
    name = recordedName;
    type = recordedType;
}

bool Plugin::isWire() const
{
    return isOneOf (type, wireKinds);
}

bool Plugin::isPluginOrWire() const
{
    return isWire() || isOneOf (type, pluginKinds);
}

bool Plugin::isFootage() const
{
    return type.equalsIgnoreCase (footageKind);
}

std::shared_ptr<Bundle> Plugin::findBundle (const juce::String& scope, const Version& version) const
{
    // The version is compared with versionEquals. getOrCreateBundle adds a bundle only when this
    // finds none, so each scope and version pair appears once.
    for (const auto& bundle : bundles)
        if (bundle->getScope() == scope && versionEquals (bundle->getVersion(), version))
            return bundle;

    return {};
}

std::shared_ptr<Bundle> Plugin::getOrCreateBundle (const juce::String& scope, const Version& version)
{
    if (auto existing = findBundle (scope, version))
        return existing;

    // weak_from_this is empty unless the Plugin is already owned by a shared_ptr.
    auto bundle = std::make_shared<Bundle> (weak_from_this(), scope, version);
    bundles.add (bundle);
    sendChanged();
    return bundle;
}

juce::StringArray Plugin::getPlatforms() const
{
    juce::StringArray platforms;

    if (anyScope (bundles, windowsPlatform))
        platforms.add ("Windows");

    if (anyScope (bundles, macPlatform))
        platforms.add ("MacOs");

    return platforms;
}

juce::StringArray Plugin::getHosts() const
{
    std::shared_ptr<Bundle> lowest;

    // The lowest minimum host version over all bundles, of any generation; on a tie the earlier
    // bundle is kept.
    for (const auto& bundle : bundles)
        if (bundle->hasMinimumHostVersion()
            && (lowest == nullptr || versionLessThan (bundle->getMinimumHostVersion(), lowest->getMinimumHostVersion())))
            lowest = bundle;

    juce::StringArray hosts;

    // Example: a generation-6 bundle and a generation-7 bundle needing 7.2 give "Resolume 6" and
    // "Resolume " followed by the text of 7.2.
    if (anyScope (bundles, generationSix))
        hosts.add ("Resolume 6");

    // Without a generation-7 bundle nothing follows: a lowest host version alone names no host.
    if (anyScope (bundles, generationSeven))
        hosts.add (lowest == nullptr ? juce::String ("Resolume 7")
                                     : "Resolume " + versionToString (lowest->getMinimumHostVersion()));

    return hosts;
}

std::shared_ptr<Bundle> Plugin::getNewestBundle() const
{
    std::shared_ptr<Bundle> newest;

    // The comparison is strict, so on a tie the earlier bundle stays; empty when there are no
    // bundles.
    for (const auto& bundle : bundles)
        if (newest == nullptr || bundle->getUpdatedAt() > newest->getUpdatedAt())
            newest = bundle;

    return newest;
}

std::shared_ptr<Bundle> Plugin::getInstalledBundle (const juce::String& target) const
{
    // The first match in the order the bundles were added.
    for (const auto& bundle : bundles)
        if (matchesTarget (*bundle, target) && bundle->isInstalled())
            return bundle;

    return {};
}

bool Plugin::isInstalled (const juce::String& target) const
{
    if (target.isNotEmpty())
        return getInstalledBundle (target) != nullptr;

    // Without an active host the empty target is used, so only bundles without a scope count.
    const auto* host = ActiveHostProvider::getCurrent();
    return getInstalledBundle (host != nullptr ? host->getActiveDeploymentTarget() : juce::String()) != nullptr;
}

std::shared_ptr<Bundle> Plugin::getBestBundle (const juce::String& target, const Version& hostVersion) const
{
    BundleList candidates, matching;

    for (const auto& bundle : bundles)
    {
        if (! matchesTarget (*bundle, target))
            continue;

        matching.add (bundle);

        if (isSuitable (*bundle, hostVersion))
            candidates.add (bundle);
    }

    // Suitable bundles are ranked newest-and-most-demanding first. Only when none suits the host
    // does the newest matching bundle by version come back, so a host too old for every bundle
    // still gets one.
    if (! candidates.isEmpty())
        return firstAfterInsertion (candidates, newerAndNeedsNewerHost);

    if (! matching.isEmpty())
        return firstAfterInsertion (matching, newer);

    return {};
}

std::shared_ptr<Bundle> Plugin::getUpdateBundle (const juce::String& target, const Version& hostVersion) const
{
    const auto installed = getInstalledBundle (target);

    if (installed == nullptr)
        return {};

    const auto best = getBestBundle (target, hostVersion);
    // Bundles are compared as objects. Because each scope and version pair appears once, the same
    // object means the same bundle.
    return best != nullptr && best != installed ? best : nullptr;
}

void Plugin::install (std::shared_ptr<Bundle> bundle)
{
    // A null bundle is ignored without telling the listeners.
    if (bundle == nullptr)
        return;

    // The asset's own bundle takes the install, so that what is placed is recorded where the catalogue
    // and the local database look.
    if (auto own = findBundle (bundle->getScope(), bundle->getVersion()))
        bundle = own;

    // Also while the host install waits in a modal dialog: a second install would take the folder
    // of the first from under it.
    if (isInstalling())
    {
        // The refused request still gets its own started and finished pair, while currentBundle
        // stays with the running install.
        listeners.call ([this, &bundle] (Listener& l) { l.installStarted (this, bundle.get()); });
        listeners.call ([this, &bundle] (Listener& l) { l.installFinished (this, bundle.get(), "Already downloading."); });
        return;
    }

    // From here isInstalling is true until finishInstall moves currentBundle out; every refusal
    // below goes through finishInstall so that it is cleared.
    currentBundle = bundle;
    redirectFollowed = false;
    listeners.call ([this, &bundle] (Listener& l) { l.installStarted (this, bundle.get()); });

    // The download starts only when no check refused the bundle.
    auto refusal = refusalFor (bundle);

    if (refusal.isEmpty())
        refusal = startDownload (bundle);

    if (refusal.isNotEmpty())
        finishInstall (refusal);
}

juce::String Plugin::refusalFor (const std::shared_ptr<Bundle>& bundle) const
{
    // Footage may be installed again over an installed bundle; plug-ins and Wire patches may not.
    if (isPluginOrWire() && bundle->isInstalled())
        return "Already installed.";

    // Fails only when install found no bundle of this asset with the same scope and version.
    if (findBundle (bundle->getScope(), bundle->getVersion()) == nullptr)
        return "Bundle not for this plugin.";

    auto* installer = BundleInstaller::getCurrent();

    if (installer == nullptr || ! installer->canInstall (bundle))
        return "Cannot install bundle.";

    // Both name files and folders on the user's disk.
    if (! isPlainPathComponent (id))
        return "Invalid asset id.";

    if (isFootage() && ! isPlainPathComponent (slug))
        return "Invalid asset slug.";

    // The log names only the id, and the listener gets the same text as for a failed download.
    if (! isAllowedDownloadAddress (bundle->getUrl()))
    {
        spdlog::warn ("Refused bundle address of {}", utf8 (id));
        return downloadFailedText;
    }

    return {};
}

juce::String Plugin::startDownload (const std::shared_ptr<Bundle>& bundle)
{
    // A fresh folder for each install; finishInstall resets it when the install ends.
    downloadFolder = DownloadFolder::create (getAppDataFolder());

    if (downloadFolder == nullptr)
        return "Failed to create download folder.";

    // Footage downloads into its own folder under the footage base; other kinds get "<id>.zip" in
    // the download folder.
    const auto archive = isFootage() ? prepareFootageArchive()
                                     : downloadFolder->getFolder().getChildFile (id + archiveExtension);

    if (archive == juce::File())
        return "Failed to create footage folder.";

    // The bundle keeps the file's path; followRedirect writes to the same file through it.
    bundle->setDownloadFile (archive);
    downloadedBytes = 0;
    totalBytes = 0;
    downloadRequest = endpoints::createDownloadRequest (bundle->getUrl(), archive);
    // addListener returns the request, so the listener is in place before start.
    downloadRequest->addListener (this)->start();
    return {};
}

juce::File Plugin::prepareFootageArchive()
{
    // A folder that already existed is not kept in createdFootageFolder, so a failed download
    // never deletes it. Example: slug "neon" gives <footage base>/neon/neon.download.
    const auto folder = footageBaseFolder().getChildFile (slug);

    if (! folder.isDirectory())
    {
        if (folder.createDirectory().failed())
            return {};

        createdFootageFolder = folder;
    }

    return folder.getChildFile (slug + footageDownloadExtension);
}

void Plugin::cancelDownload()
{
    // Nothing happens when no download runs.
    if (downloadRequest != nullptr)
        downloadRequest->cancel();
}

void Plugin::requestProgress (std::shared_ptr<Request> request, juce::int64 bytesDone, juce::int64 bytesTotal)
{
    // Reports from a request that has since been replaced are ignored.
    if (request != downloadRequest)
        return;

    downloadedBytes = bytesDone;
    // The total never drops below the bytes so far: a total of 0 after 500 bytes reads as 500.
    totalBytes = juce::jmax (bytesDone, bytesTotal);
}

void Plugin::requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response)
{
    // Finishes of earlier, replaced requests are ignored.
    if (request == nullptr || request != downloadRequest || response == nullptr)
        return;

    // Cleared before any further step, so that followRedirect can put a new request in its place
    // and cancelDownload no longer reaches the finished one.
    downloadRequest.reset();

    const auto failed = ! response->isOk();
    // An empty error text becomes "Unknown Error" in the log.
    const auto message = failed ? (response->getErrorMessage().isEmpty() ? juce::String ("Unknown Error") : response->getErrorMessage())
                                : juce::String();
    spdlog::info ("Downlaod done, httpCode: {}, result: {}, message: {}, errorCode: {} ", response->getStatus(),
                  failed ? "fail" : "ok", utf8 (message), response->getErrorKind());

    const auto location = headerValue (response->getHeaders(), locationHeader);

    // Only the store's own answer may redirect: a chain of redirects elsewhere is the request's to follow.
    if (! redirectFollowed && answeredWithRedirect (*response) && location.isNotEmpty())
    {
        redirectFollowed = true;
        followRedirect (resolveRedirectLocation (request->getUrl(), location));
        return;
    }

    handleDownloadEnd (*response);
}

void Plugin::followRedirect (const juce::URL& target)
{
    // The redirect target must pass the same address rule as the store's address; a refusal ends
    // the install as a failed download.
    if (! isAllowedDownloadAddress (target))
    {
        spdlog::warn ("Refused bundle redirect of {}", utf8 (id));
        finishInstall (downloadFailedText);
        return;
    }

    // Progress starts again for the new request.
    downloadedBytes = 0;
    totalBytes = 0;

    // A plain request: the address the store names is not ours, so it gets none of our headers.
    downloadRequest = RequestPool::getInstance()->createRequest (target);
    downloadRequest->setMethod (Request::Get);
    downloadRequest->setResponseKind (Request::File);
    // The redirected download writes into the file that startDownload chose.
    downloadRequest->setTargetFile (currentBundle->getDownloadFile(), false);
    downloadRequest->addListener (this)->start();
}

void Plugin::handleDownloadEnd (const Response& response)
{
    // Both isOk and exactly 200 are needed: a second 302, or one without a Location header, ends
    // here as a failure.
    if (! response.isOk() || response.getStatus() != httpOk)
    {
        finishInstall (downloadFailedText);
        return;
    }

    auto* installer = BundleInstaller::getCurrent();
    // A missing installer gives the same text as refusalFor.
    const auto error = installer != nullptr ? installer->install (currentBundle) : juce::String ("Cannot install bundle.");

    if (error.isNotEmpty())
    {
        finishInstall (error);
        return;
    }

    const auto* host = ActiveHostProvider::getCurrent();
    spdlog::info ("Installed version: {} deployment_target: {} active_target: {} ",
                  utf8 (versionToString (currentBundle->getVersion())),
                  utf8 (versionToString (currentBundle->getMinimumHostVersion())),
                  utf8 (host != nullptr ? versionToString (host->getActiveVersion()) : juce::String()));
    // Listeners hear of the installed state before installFinished.
    sendChanged();
    finishInstall ({});
}

void Plugin::finishInstall (const juce::String& message)
{
    // Everything of this install is cleared before the listeners are called, so a listener may
    // start the next install from installFinished without it being torn down here.
    auto bundle = std::move (currentBundle);

    // Only a failed install discards its files, and only once startDownload has made a download
    // folder.
    if (message.isNotEmpty() && bundle != nullptr && downloadFolder != nullptr)
        discardFailedDownload (*bundle);

    downloadFolder.reset();
    createdFootageFolder = juce::File();
    listeners.call ([this, &bundle, &message] (Listener& l) { l.installFinished (this, bundle.get(), message); });
}

void Plugin::discardFailedDownload (const Bundle& bundle)
{
    // The download folder goes with its holder; only a footage download lies elsewhere.
    const auto download = bundle.getDownloadFile();

    // Only a footage file that still has the download extension is removed.
    if (isFootage() && download.hasFileExtension (footageDownloadExtension))
        download.deleteFile();

    // The folder made for this download is removed only while it holds nothing.
    if (createdFootageFolder != juce::File() && createdFootageFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        createdFootageFolder.deleteFile();
}

juce::String Plugin::uninstall (std::shared_ptr<Bundle> bundle)
{
    if (bundle == nullptr)
        return "Bundle not found.";

    // The asset's own bundle with the same scope and version is what gets uninstalled, whichever
    // Bundle object was passed in.
    const auto own = findBundle (bundle->getScope(), bundle->getVersion());

    if (own == nullptr)
        return "Bundle not for this plugin.";

    if (! own->isInstalled())
        return "Bundle not installed.";

    // Footage deletes nothing: only its record is forgotten and its install path cleared.
    if (isPluginOrWire() && ! removeInstalledContent (*own))
        return "Failed to delete bundle.";

    // The install path is still needed here to find the record, so it is cleared only afterwards.
    PlacementRecord::forget (own->getInstallPath(), own->getPlacementOwner());
    own->setInstallPath ({});
    sendChanged();
    listeners.call ([this, &own] (Listener& l) { l.pluginUninstalled (this, own.get()); });
    return {};
}

bool Plugin::removeInstalledContent (const Bundle& bundle) const
{
    // Plug-ins of different assets may share a top-level folder: a bundle whose files are recorded
    // takes away only those.
    const auto path = bundle.getInstallPath();

    // A recorded bundle outside the app data folder deletes nothing yet still counts as success;
    // inside it, only the recorded files are removed.
    if (! isWire() && PlacementRecord::exists (path, bundle.getPlacementOwner()))
        return ! liesInside (path, getAppDataFolder()) || bundle.removePlacedContent();

    const auto removal = removalFor (bundle);

    // No removal target means there is nothing to delete, which still counts as success.
    if (removal == juce::File())
        return true;

    // A Wire patch's folder is the asset's own; a plug-in's may hold what other assets placed.
    return isWire() ? FilePlacement::removeTree (removal) : bundle.removePlacedContent();
}

juce::File Plugin::removalFor (const Bundle& bundle) const
{
    const auto path = bundle.getInstallPath();
    // A Wire patch's removal starts from the folder above its install path; a plug-in's is the
    // install path itself.
    auto removal = isWire() ? path.getParentDirectory() : path;

    // Bundles of other deployment targets may share the asset's Wire folder, or even the same files:
    // what another installed bundle still uses stays.
    if (isWire() && isUsedByAnotherBundle (removal, bundle))
        removal = path;

    if (isUsedByAnotherBundle (removal, bundle))
        return {};

    // The removal is returned only when liesInside accepts it against the Wire patch folder for
    // Wire and the app data folder otherwise; else nothing is deleted.
    const auto ownFolder = isWire() ? getWirePatchFolder() : getAppDataFolder();
    return liesInside (removal, ownFolder) ? removal : juce::File();
}

bool Plugin::isUsedByAnotherBundle (const juce::File& path, const Bundle& bundle) const
{
    // The bundle itself is skipped by address. Another bundle counts only when it is installed and
    // its path equals the given path or lies inside it.
    for (const auto& other : bundles)
        if (other.get() != &bundle && other->isInstalled()
            && (other->getInstallPath() == path || other->getInstallPath().isAChildOf (path)))
            return true;

    return false;
}
