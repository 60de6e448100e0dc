/*
 * Builds one catalogue reply as the store would send it, so that benchmarks starting from a reply
 * all work on the same text. Each of the assets is built by assetElement, which adds one or two
 * bundle entries from bundleElement; makeCatalogueText gathers them under "data", writes the JSON
 * and strips the blanks after separators. Every value comes from the asset's index alone, so the
 * text is the same on every run for a given media base.
 */
#pragma once

// A realistic catalogue reply of the store, shared by the benchmarks that start from one.

#include <juce_core/juce_core.h>

#include <iterator>
#include <string>

namespace bench
{
constexpr int assetCount = 2000;
// Timestamps are offsets from this, so they grow with the index: asset 5 is created at baseTime +
// 5 and its bundles updated at baseTime + 10.
constexpr int baseTime = 1600000000;

// Assets take these kinds in turn by index modulo six: asset 7 is "plugin_source".
inline const char* const kinds[] = { "plugin_effect", "plugin_source", "plugin_mixer", "wire_effect", "wire_source", "footage" };

inline juce::var array (std::initializer_list<juce::var> items)
{
    return juce::Array<juce::var> (items);
}

// The size cycles from "1.4 MB" to "90.4 MB" by asset modulo 90; asset 95 gives "6.4 MB".
inline juce::var bundleElement (int asset, const juce::String& version, juce::var scopes, const juce::String& minimum)
{
    auto* element = new juce::DynamicObject();
    element->setProperty ("version", version);
    element->setProperty ("scopes", scopes);
    element->setProperty ("size", juce::String (asset % 90 + 1) + ".4 MB");
    element->setProperty ("deployment_target", minimum);
    element->setProperty ("url", "https://c.example/b/" + juce::String (asset) + "/" + version + ".zip");
    element->setProperty ("created_at", baseTime + asset);
    element->setProperty ("updated_at", baseTime + asset * 2);
    return juce::var (element);
}

/** One asset; its pictures lie below the media base ("https://m.example/a/" unless given). */
inline juce::var assetElement (int index, const juce::String& mediaBase = "https://m.example/a/")
{
    // Ids start at 100000, so indexes 0 to 1999 give six-digit ids from 100000 to 101999.
    const auto id = juce::String (100000 + index);
    const auto media = mediaBase + id + "/";
    auto* author = new juce::DynamicObject();
    author->setProperty ("name", "Studio " + juce::String (index % 40));

    auto* asset = new juce::DynamicObject();
    asset->setProperty ("id", id);
    asset->setProperty ("type", kinds[index % (int) std::size (kinds)]);
    asset->setProperty ("type_display", "Effect");
    asset->setProperty ("name", "Asset number " + juce::String (index));
    asset->setProperty ("slug", "asset-number-" + juce::String (index));
    asset->setProperty ("description", "Bends the picture.");
    asset->setProperty ("scopes", array ({ "resolume6_win64", "resolume7_win64" }));
    // Only the index modulo 1000 is used, so assets 7 and 1007 both get "G007".
    asset->setProperty ("ffgl_id", "G" + juce::String (index % 1000).paddedLeft ('0', 3));
    // Prices run from 99 (index 0) to 3099 (index 6) in steps of 500 and then repeat.
    asset->setProperty ("price", (index % 7) * 500 + 99);
    asset->setProperty ("author", juce::var (author));
    asset->setProperty ("tags", array ({ "glitch", "colour", "tag" + juce::String (index % 50) }));
    asset->setProperty ("images", array ({ media + "1.jpg" }));
    // Every fourth asset lists a video; the others carry an empty array.
    asset->setProperty ("videos", index % 4 == 0 ? array ({ "vid" + id }) : array ({}));
    asset->setProperty ("num_parameters", index % 16);
    asset->setProperty ("created_at", baseTime + index);
    asset->setProperty ("thumbnail", media + "t.jpg");
    asset->setProperty ("thumbnail_large", media + "l.jpg");
    asset->setProperty ("sprite", media + "s.jpg");
    asset->setProperty ("sort", juce::String (index));
    asset->setProperty ("is_tryable", index % 3 == 0);
    asset->setProperty ("category", "effects");
    // Every other asset also lists an older bundle for one generation.
    juce::Array<juce::var> bundles { bundleElement (index, "2.1", array ({ "resolume6_win64", "resolume7_win64" }), "7.1.0") };

    // Only even indexes get the second bundle, so half the assets list two.
    if (index % 2 == 0)
        bundles.add (bundleElement (index, "1.0", array ({ "resolume7_win64" }), ""));

    asset->setProperty ("bundels", bundles);
    return juce::var (asset);
}

/** The reply as the store sends it, in compact JSON. */
inline juce::String makeCatalogueText (const juce::String& mediaBase = "https://m.example/a/")
{
    juce::Array<juce::var> assets;

    for (int i = 0; i < assetCount; ++i)
        assets.add (assetElement (i, mediaBase));

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("data", assets);
    // The store sends compact JSON: drop the blank the framework writes after each separator. None
    // of the generated texts holds a separator followed by a blank.
    const auto spaced = juce::JSON::toString (juce::var (reply), true).toStdString();
    std::string compact;
    compact.reserve (spaced.size());

    // A blank is dropped only right after ',' or ':', so the blanks inside "Asset number 5" are
    // kept.
    for (size_t i = 0; i < spaced.size(); ++i)
        if (! (spaced[i] == ' ' && i > 0 && (spaced[i - 1] == ',' || spaced[i - 1] == ':')))
            compact += spaced[i];

    return juce::String::fromUTF8 (compact.data(), (int) compact.size());
}
}
