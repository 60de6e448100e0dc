#include "catalogue/Bundle.h"

#include "catalogue/CatalogueJson.h"

Bundle::Bundle (std::weak_ptr<Plugin> owner, const juce::String& bundleScope, const Version& bundleVersion)
    : plugin (std::move (owner)), scope (bundleScope), version (bundleVersion)
{
}

void Bundle::parse (const juce::var& json, const juce::String&)
{
    size = cataloguejson::readText (json["size"]);
    version = parseVersion (cataloguejson::readText (json["version"]));
    minimumHostVersion = parseVersion (cataloguejson::readText (json["deployment_target"]));
    createdAt = cataloguejson::readMilliseconds (json["created_at"]);
    updatedAt = cataloguejson::readMilliseconds (json["updated_at"]);
    url = cataloguejson::readWebUrl (json["url"]);
}

bool Bundle::hasMinimumHostVersion() const
{
    return versionNotEquals (minimumHostVersion, {});
}
