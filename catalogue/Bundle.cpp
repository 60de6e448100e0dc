#include "catalogue/Bundle.h"

#include "catalogue/CatalogueJson.h"

namespace
{
// Keys of a bundle element in the store's JSON, made once rather than on every look-up.
const juce::Identifier sizeKey { "size" };
const juce::Identifier versionKey { "version" };
const juce::Identifier deploymentTargetKey { "deployment_target" };
const juce::Identifier createdAtKey { "created_at" };
const juce::Identifier updatedAtKey { "updated_at" };
const juce::Identifier urlKey { "url" };
}

Bundle::Bundle (std::weak_ptr<Plugin> owner, const juce::String& bundleScope, const Version& bundleVersion)
    : plugin (std::move (owner)), scope (bundleScope), version (bundleVersion)
{
}

void Bundle::parse (const juce::var& json, const juce::String&)
{
    size = cataloguejson::readText (json[sizeKey]);
    version = parseVersion (cataloguejson::readText (json[versionKey]));
    minimumHostVersion = parseVersion (cataloguejson::readText (json[deploymentTargetKey]));
    createdAt = cataloguejson::readMilliseconds (json[createdAtKey]);
    updatedAt = cataloguejson::readMilliseconds (json[updatedAtKey]);
    url = cataloguejson::readWebUrl (json[urlKey]);
}

bool Bundle::hasMinimumHostVersion() const
{
    return versionNotEquals (minimumHostVersion, {});
}
