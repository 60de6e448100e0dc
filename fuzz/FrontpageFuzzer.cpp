#include "catalogue/FrontPageTile.h"
#include "fuzz/FuzzSupport.h"
#include "service/XmlReader.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// The front page's reply read as its request reads it, and its tiles as the page builds them,
// down to the addresses its pictures and videos load; nothing is drawn.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto root = XmlReader::parse (fuzzsupport::textOf (data, size));

    if (root == nullptr)
        return 0;

    const auto tiles = FrontPageTile::readAll (*root);

    if (tiles.size() > (size_t) FrontPageTile::maxTiles)
        fuzzsupport::fail ("more tiles than the page shows");

    for (const auto& tile : tiles)
        juce::URL (tile.getMediaUrl()).toString (true);

    return 0;
}
