#include "catalogue/Plugin.h"

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/CatalogueJson.h"
#include "catalogue/PriceText.h"

#include <functional>

namespace
{
using BundleList = juce::Array<std::shared_ptr<Bundle>>;
using ComesBefore = std::function<bool (const Bundle&, const Bundle&)>;

constexpr const char* wireKinds[] = { "wire_effect", "wire_source", "wire_mixer" };
constexpr const char* pluginKinds[] = { "plugin_effect", "plugin_source", "plugin_mixer" };
constexpr const char* footageKind = "footage";

// The store spells the key of an asset's bundle list this way.
constexpr const char* bundleListKey = "bundels";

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
    thumbnail = readWebUrl (json["thumbnail"]);
    thumbnailLarge = readWebUrl (json["thumbnail_large"]);
    sprite = readWebUrl (json["sprite"]);
    sort = readLeadingInt (json["sort"]);
    videos = stringArrayFromVar (json["videos"]);
    tags = stringArrayFromVar (json["tags"]);
    images = stringArrayFromVar (json["images"]);
    scopes = stringArrayFromVar (json["scopes"]);
    tryable = readBool (json["is_tryable"]);
    category = readText (json["category"]);
    price = readInt (json["price"]);
    priceText = formatPrice (price);

    // A reply without the author leaves the name of an earlier one.
    const auto& author = json["author"];

    if (! author.isVoid())
        authorName = readText (author["name"]);

    numParameters = readInt (json["num_parameters"]);
    createdAt = readMilliseconds (json["created_at"]);
    parseBundles (json[bundleListKey]);
    sendChanged();
}

void Plugin::parseTexts (const juce::var& json)
{
    using cataloguejson::readText;

    name = readText (json["name"]);
    slug = readText (json["slug"]);
    type = readText (json["type"]);
    ffglId = readText (json["ffgl_id"]);
    typeDisplay = readText (json["type_display"]);
    description = readText (json["description"]);
}

void Plugin::parseBundles (const juce::var& list)
{
    const auto* elements = list.getArray();

    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
    {
        const auto bundleScopes = stringArrayFromVar (element["scopes"]);
        const auto versionText = cataloguejson::readText (element["version"]);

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
