/*
 * Turns DemoAsset values into the JSON objects of the store's asset replies, built as
 * DynamicObject trees held by var. toVar fills the fields and adds three detail-image addresses.
 * It also adds one bundle object per deployment target through bundleVar, and every address gets
 * the given origin in front. listReply wraps the objects for a list of assets under "data".
 */
#include "demo/DemoAssetJson.h"

#include "demo/DemoArtwork.h"
#include "demo/DemoPaths.h"

namespace demoassetjson
{
namespace
{
// Every bundle reports this fixed size, whatever its archive really weighs.
constexpr const char* bundleSize = "1.2 MB";

juce::Array<juce::var> toArray (const juce::StringArray& texts)
{
    juce::Array<juce::var> list;

    for (const auto& text : texts)
        list.add (text);

    return list;
}

/** The lowest host version that loads the bundle: any generation-6 host, generation 7 from 7.0.0.
    A bundle without a minimum lists no "deployment_target". */
juce::String minimumHostVersionFor (const juce::String& scope)
{
    // Scopes starting with the generation-6 prefix get an empty string, which bundleVar reads as
    // having no minimum; every other scope needs 7.0.0.
    return scope.startsWith ("resolume6") ? juce::String() : "7.0.0";
}

juce::var bundleVar (const DemoAsset& asset, const juce::String& scope, const juce::String& origin)
{
    // A var takes reference-counted ownership of the DynamicObject, so the raw new needs no
    // delete.
    auto* bundle = new juce::DynamicObject();
    bundle->setProperty ("version", asset.version);
    bundle->setProperty ("scopes", juce::Array<juce::var> { juce::var (scope) });
    bundle->setProperty ("size", bundleSize);
    // When there is no minimum, the key is left out entirely rather than written as an empty
    // string.
    if (minimumHostVersionFor (scope).isNotEmpty())
        bundle->setProperty ("deployment_target", minimumHostVersionFor (scope));

    // Both times come from createdAt, so a bundle never reports an update after its creation.
    bundle->setProperty ("created_at", asset.createdAt);
    bundle->setProperty ("updated_at", asset.createdAt);
    bundle->setProperty ("url", origin + demopaths::bundleDownload (asset.id, scope, asset.version));
    return juce::var (bundle);
}
}

juce::var toVar (const DemoAsset& asset, const juce::String& origin)
{
    auto* author = new juce::DynamicObject();
    author->setProperty ("name", asset.author);

    juce::Array<juce::var> images, bundles;

    // Produces image-0.jpg to image-2.jpg, one for each detail-image variant the artwork draws.
    for (int i = 0; i < DemoArtwork::detailImagesPerAsset; ++i)
        images.add (origin + demopaths::assetMedia (asset.id, "image-" + juce::String (i) + ".jpg"));

    for (const auto& scope : DemoCatalogue::deploymentTargets)
        bundles.add (bundleVar (asset, scope, origin));

    auto* object = new juce::DynamicObject();
    object->setProperty ("id", asset.id);
    object->setProperty ("name", asset.name);
    object->setProperty ("slug", asset.slug);
    object->setProperty ("type", asset.type);
    object->setProperty ("type_display", asset.typeDisplay);
    object->setProperty ("category", asset.category);
    object->setProperty ("description", asset.description);
    // Only plug-ins get an identifier, "ZD" plus the id's last two characters, so id 1007 gives
    // "ZD07". Footage and Wire assets get an empty string.
    object->setProperty ("ffgl_id", asset.isFootage() || asset.isWire() ? juce::String() : "ZD" + asset.id.getLastCharacters (2));
    object->setProperty ("price", asset.priceCents);
    object->setProperty ("author", juce::var (author));
    object->setProperty ("tags", toArray (asset.tags));
    object->setProperty ("images", images);
    object->setProperty ("videos", juce::Array<juce::var>());
    // The asset-level scopes list the same targets that the bundle loop above walks.
    object->setProperty ("scopes", toArray (DemoCatalogue::deploymentTargets));
    object->setProperty ("num_parameters", asset.numParameters);
    object->setProperty ("created_at", asset.createdAt);
    object->setProperty ("sort", asset.sort);
    object->setProperty ("is_tryable", asset.tryable);
    object->setProperty ("thumbnail", origin + demopaths::assetMedia (asset.id, "thumbnail.png"));
    object->setProperty ("thumbnail_large", origin + demopaths::assetMedia (asset.id, "thumbnail_large.jpg"));
    object->setProperty ("sprite", origin + demopaths::assetMedia (asset.id, "sprite.png"));
    object->setProperty ("bundels", bundles);
    return juce::var (object);
}

juce::var listReply (const std::vector<const DemoAsset*>& assets, const juce::String& origin)
{
    juce::Array<juce::var> list;

    // Each pointer is dereferenced, so none may be null; an empty list gives {"data": []}.
    for (const auto* asset : assets)
        list.add (toVar (*asset, origin));

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("data", list);
    return juce::var (reply);
}
}
