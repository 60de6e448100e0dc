#pragma once

#include "demo/DemoAsset.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <mutex>

/** Draws the demo catalogue's pictures with JUCE's graphics: thumbnails, large thumbnails, sprite
    sheets for the animated previews, detail images and front-page tiles. Each picture is drawn on
    its first request and kept, so a catalogue of thousands costs nothing until it is looked at.
    Draws only shapes (no text), so it needs no fonts, no display and no message loop; any thread
    may ask. */
class DemoArtwork
{
public:
    enum class Picture
    {
        thumbnail,       ///< PNG, 480 x 270
        largeThumbnail,  ///< JPEG, 1280 x 720
        sprite,          ///< PNG sheet of frames of 288 x 162, five to a row
        image,           ///< JPEG, 1280 x 720, one per variant
        frontpageTile,   ///< JPEG, 1280 x 720, one per variant
        clipFrame        ///< JPEG, 480 x 270, one per frame of the front page's clip (the variant)
    };

    static constexpr int detailImagesPerAsset = 3;
    static constexpr int spriteFrames = 10;
    /** The clip's frames turn its motif once, so it loops without a jump. */
    static constexpr int clipFrames = 24;
    static constexpr int clipWidth = 480;
    static constexpr int clipHeight = 270;

    /** The encoded picture; for a front-page tile or clip frame the asset only gives the look. */
    juce::MemoryBlock get (const DemoAsset& asset, Picture picture, int variant);

    static const char* mimeTypeOf (Picture picture);

private:
    static juce::Image draw (const DemoAsset& asset, Picture picture, int variant);
    static juce::MemoryBlock encode (const juce::Image& image, Picture picture);

    std::mutex lock;
    std::map<juce::String, juce::MemoryBlock> drawn;
};
