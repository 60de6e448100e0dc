/*
 * Builds the store's XML feeds as text. The front page lists up to five tiles, each taking an
 * asset spread evenly over the catalogue, and the video tile also names the clip. The badge table
 * comes from a fixed row list, and the appcast repeats the caller's version. Asset text, the
 * origin and the version are escaped as markup before they go in.
 */
#include "demo/DemoFeeds.h"

#include "demo/DemoPaths.h"
#include "demo/DemoText.h"

namespace demofeeds
{
namespace
{
struct BadgeRow
{
    const char* tag;
    const char* colour;
    const char* label;
};

const BadgeRow badgeRows[] = {
    { "new",        "#ff4fb3d9", "NEW" },
    { "bestseller", "#fff78f61", "BEST" },
    { "free",       "#ff5ccf8a", "FREE" },
};
}

const DemoAsset& frontpageAsset (const DemoCatalogue& catalogue, int index)
{
    const auto& assets = catalogue.getAssets();
    // Spreads the tiles over the catalogue: with 12 assets, tiles 0 to 4 take assets 0, 2, 4, 7
    // and 9; with 3 assets, tiles 0 to 2 take assets 0, 0 and 1.
    return assets[(size_t) index * assets.size() / frontpageTiles];
}

juce::String frontpageXml (const DemoCatalogue& catalogue, const juce::String& origin)
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Zentrova demo store -->\n<frontpage>\n");
    const auto& assets = catalogue.getAssets();

    // A catalogue smaller than five gives that many tiles, and an empty one gives a front page
    // with no items.
    for (int i = 0; i < frontpageTiles && i < (int) assets.size(); ++i)
    {
        const auto& asset = frontpageAsset (catalogue, i);
        const auto video = i == frontpageVideoTile;
        xml << "  <item>\n"
            << "    <type>" << (video ? "video" : "image") << "</type>\n"
            << "    <title>" << demotext::escapeMarkup (asset.name) << "</title>\n"
            << "    <tag>" << demotext::escapeMarkup (asset.tags[0]) << "</tag>\n"
            << (video ? "    <vid>" + demotext::escapeMarkup (origin + demopaths::frontpageClip()) + "</vid>\n" : juce::String())
            << "    <img>" << demotext::escapeMarkup (origin + demopaths::frontpageTile (i)) << "</img>\n"
            << "  </item>\n";
    }

    return xml + "</frontpage>\n";
}

juce::String badgesXml()
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Zentrova demo store -->\n<badges>\n");

    for (const auto& row : badgeRows)
        xml << "  <badge><tag>" << row.tag << "</tag><color>" << row.colour << "</color><label>" << row.label
            << "</label></badge>\n";

    return xml + "</badges>\n";
}

juce::String appcast (const juce::String& origin, const juce::String& currentVersion)
{
    const auto version = demotext::escapeMarkup (currentVersion);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
           "  <channel>\n"
           "    <title>Zentrova demo store updates</title>\n"
           "    <item>\n"
           "      <title>Zentrova " + version + " (demo store: no newer version)</title>\n"
           "      <enclosure url=\"" + demotext::escapeMarkup (origin) + demopaths::mediaRoot + "Zentrova-" + version + ".exe\""
           " sparkle:version=\"" + version + "\" sparkle:shortVersionString=\"" + version + "\""
           " sparkle:os=\"windows-x64\" length=\"0\" type=\"application/octet-stream\"/>\n"
           "    </item>\n"
           "  </channel>\n"
           "</rss>\n";
}
}
