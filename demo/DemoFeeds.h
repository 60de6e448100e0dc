#pragma once

#include "demo/DemoCatalogue.h"

/** The demo store's media and feed documents: the front page's tiles, the badge table and the
    update feeds (which never offer a newer version). */
namespace demofeeds
{
constexpr int frontpageTiles = 5;
/** The front page's first tile plays the demo's clip; the others are pictures. */
constexpr int frontpageVideoTile = 0;

/** The asset whose look front-page tile number index takes. */
const DemoAsset& frontpageAsset (const DemoCatalogue& catalogue, int index);

juce::String frontpageXml (const DemoCatalogue& catalogue, const juce::String& origin);
juce::String badgesXml();
/** An appcast whose one item is the given version, so no client sees anything newer. */
juce::String appcast (const juce::String& origin, const juce::String& currentVersion);
}
