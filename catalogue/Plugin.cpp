#include "catalogue/Plugin.h"

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/CatalogueJson.h"
#include "catalogue/PriceText.h"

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

constexpr const char* wireKinds[] = { "wire_effect", "wire_source", "wire_mixer" };
constexpr const char* pluginKinds[] = { "plugin_effect", "plugin_source", "plugin_mixer" };
constexpr const char* footageKind = "footage";

constexpr const char* windowsPlatform = "win64";
constexpr const char* macPlatform = "macOs";
constexpr const char* generationSix = "resolume6";
constexpr const char* generationSeven = "resolume7";

template <size_t count>
bool isOneOf (const juce::String& text, const char* const (&kinds)[count])
{
    for (const auto* kind : kinds)
        if (text == kind)
            return true;

    return false;
}

bool matchesTarget (const Bundle& bundle, const juce::String& target)
{
    return bundle.getScope().isEmpty() || bundle.getScope() == target;
}

bool anyScope (const BundleList& bundles, const char* part)
{
    for (const auto& bundle : bundles)
        if (bundle->getScope().isEmpty() || bundle->getScope().contains (part))
            return true;

    return false;
}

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
        if (ordered.isEmpty() || comesBefore (*candidate, *ordered.getFirst()))
        {
            ordered.insert (0, candidate);
            continue;
        }

        auto position = ordered.size();

        while (position > 0 && comesBefore (*candidate, *ordered.getUnchecked (position - 1)))
            --position;

        ordered.insert (position, candidate);
    }

    return ordered.getFirst();
}
}

Plugin::Plugin (const juce::String& assetId) : id (assetId)
{
}

void Plugin::addListener (Listener* listener)
{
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

    parseTexts (json);
    thumbnail = readWebUrl (json[thumbnailKey]);
    thumbnailLarge = readWebUrl (json[thumbnailLargeKey]);
    sprite = readWebUrl (json[spriteKey]);
    sort = readLeadingInt (json[sortKey]);
    videos = stringArrayFromVar (json[videosKey]);
    tags = stringArrayFromVar (json[tagsKey]);
    images = stringArrayFromVar (json[imagesKey]);
    scopes = stringArrayFromVar (json[scopesKey]);
    tryable = readBool (json[isTryableKey]);
    category = readText (json[categoryKey]);
    price = readInt (json[priceKey]);
    priceText = formatPrice (price);

    // A reply without the author leaves the name of an earlier one.
    const auto& author = json[authorKey];

    if (! author.isVoid())
        authorName = readText (author[nameKey]);

    numParameters = readInt (json[numParametersKey]);
    createdAt = readMilliseconds (json[createdAtKey]);
    parseBundles (json[bundleListKey]);
    sendChanged();
}

void Plugin::parseTexts (const juce::var& json)
{
    using cataloguejson::readText;

    name = readText (json[nameKey]);
    slug = readText (json[slugKey]);
    type = readText (json[typeKey]);
    ffglId = readText (json[ffglIdKey]);
    typeDisplay = readText (json[typeDisplayKey]);
    description = readText (json[descriptionKey]);
}

void Plugin::parseBundles (const juce::var& list)
{
    const auto* elements = list.getArray();

    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
    {
        const auto bundleScopes = stringArrayFromVar (element[scopesKey]);
        const auto versionText = cataloguejson::readText (element[versionKey]);

        if (versionText.isEmpty())
            continue;

        for (const auto& scope : bundleScopes)
            getOrCreateBundle (scope, parseVersion (versionText))->parse (element, scope);
    }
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
    for (const auto& bundle : bundles)
        if (bundle->getScope() == scope && versionEquals (bundle->getVersion(), version))
            return bundle;

    return {};
}

std::shared_ptr<Bundle> Plugin::getOrCreateBundle (const juce::String& scope, const Version& version)
{
    if (auto existing = findBundle (scope, version))
        return existing;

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

    for (const auto& bundle : bundles)
        if (bundle->hasMinimumHostVersion()
            && (lowest == nullptr || versionLessThan (bundle->getMinimumHostVersion(), lowest->getMinimumHostVersion())))
            lowest = bundle;

    juce::StringArray hosts;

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

    for (const auto& bundle : bundles)
        if (newest == nullptr || bundle->getUpdatedAt() > newest->getUpdatedAt())
            newest = bundle;

    return newest;
}

std::shared_ptr<Bundle> Plugin::getInstalledBundle (const juce::String& target) const
{
    for (const auto& bundle : bundles)
        if (matchesTarget (*bundle, target) && bundle->isInstalled())
            return bundle;

    return {};
}

bool Plugin::isInstalled (const juce::String& target) const
{
    if (target.isNotEmpty())
        return getInstalledBundle (target) != nullptr;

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
    return best != nullptr && best != installed ? best : nullptr;
}
