/*
 * Renders and caches the catalogue's pictures. get builds a key from the asset id, picture kind
 * and variant. Under the mutex it either returns the stored bytes or draws the picture with draw,
 * encodes it with encode and stores the result. draw picks the canvas and a phase that runs from 0
 * towards 1 across frames or variants. paintPicture then fills a diagonal gradient, and drawMotif
 * adds a shape chosen by the asset's kind and turned or shifted by that phase.
 */
#include "demo/DemoArtwork.h"

namespace
{
constexpr int thumbnailWidth = 480;
constexpr int thumbnailHeight = 270;
constexpr int largeWidth = 1280;
constexpr int largeHeight = 720;
constexpr int frameWidth = 288;
constexpr int frameHeight = 162;
constexpr int framesPerRow = 5;
constexpr float jpegQuality = 0.85f;
constexpr float saturation = 0.75f;
constexpr float brightness = 0.9f;
constexpr float darkBrightness = 0.15f;
constexpr float hueOffsetPerVariant = 0.12f;
constexpr int numRings = 6;
constexpr float ringThickness = 0.035f;
constexpr float fullTurn = juce::MathConstants<float>::twoPi;

// Wraps the hue into 0 to 1 before converting, because callers add offsets: 1.3 gives 0.3, and
// -0.2 gives 0.8 because floor(-0.2) is -1.
juce::Colour colourFor (float hue, float bright)
{
    return juce::Colour::fromHSV (hue - std::floor (hue), saturation, bright, 1.0f);
}

/** The shape tells the kinds apart: rings for plug-ins, a lattice for Wire patches, soft blobs for
    footage. The phase turns the shape, which is what animates a sprite. */
void drawMotif (juce::Graphics& g, juce::Rectangle<float> area, const DemoAsset& asset, float hue, float phase)
{
    // The accent sits half a turn round the colour wheel from the background's hue, so the motif
    // contrasts with it.
    const auto accent = colourFor (hue + 0.5f, brightness);
    const auto centre = area.getCentre();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.45f;

    if (asset.isFootage())
    {
        for (int i = 0; i < numRings; ++i)
        {
            // Six blobs sit at evenly spaced angles on an ellipse 0.6 radius wide and 0.4 radius
            // tall; a phase of 0.25 turns all of them a quarter turn.
            const auto angle = phase * fullTurn + (float) i * fullTurn / (float) numRings;
            const auto blob = juce::Rectangle<float> (radius, radius)
                                  .withCentre (centre.translated (std::cos (angle) * radius * 0.6f, std::sin (angle) * radius * 0.4f));
            g.setColour (accent.withAlpha (0.35f));
            g.fillEllipse (blob);
        }
        return;
    }

    if (asset.isWire())
    {
        g.setColour (accent.withAlpha (0.8f));
        // Twelve steps span the width, and the loop runs 13 times, i from 0 to 12. Each pass draws
        // two opposite diagonals that cross into a lattice, and the phase slides every line by up
        // to one step.
        const auto step = area.getWidth() / (float) (numRings * 2);

        for (int i = 0; i <= numRings * 2; ++i)
        {
            const auto x = area.getX() + (float) i * step + phase * step;
            g.drawLine (x, area.getY(), x - area.getHeight() * 0.5f, area.getBottom(), area.getHeight() * 0.01f);
            g.drawLine (x - step, area.getY(), x - step + area.getHeight() * 0.5f, area.getBottom(), area.getHeight() * 0.01f);
        }
        return;
    }

    // Rings are drawn from the outermost inwards, so the smaller ones paint on top; ring i has 3 +
    // i sides, from a nonagon outside down to a square in the middle.
    for (int i = numRings; i > 0; --i)
    {
        const auto r = radius * (float) i / (float) numRings;
        juce::Path ring;
        // A regular n-sided polygon looks the same after a turn of fullTurn / n, so dividing the
        // rotation by the side count makes phase 1 look like phase 0 and the animation loops.
        ring.addPolygon (centre, 3 + i, r, phase * fullTurn / (float) (3 + i));
        g.setColour (colourFor (hue + (float) i * 0.05f, brightness).withAlpha (0.85f));
        g.strokePath (ring, juce::PathStrokeType (radius * ringThickness));
    }
}

void paintPicture (juce::Graphics& g, juce::Rectangle<float> area, const DemoAsset& asset, float hue, float phase)
{
    // The background runs from a dimmed hue at the top-left to a near-black, slightly shifted hue
    // at the bottom-right.
    g.setGradientFill (juce::ColourGradient (colourFor (hue, brightness * 0.6f), area.getTopLeft(),
                                             colourFor (hue + 0.1f, darkBrightness), area.getBottomRight(), false));
    g.fillRect (area);
    drawMotif (g, area, asset, hue, phase);
}
}

juce::MemoryBlock DemoArtwork::get (const DemoAsset& asset, Picture picture, int variant)
{
    // Example key: asset 1001, sprite (the third enumerator, so 2) and variant 0 give "1001/2/0".
    const auto key = asset.id + "/" + juce::String ((int) picture) + "/" + juce::String (variant);
    // The lock stays held while a missing picture is drawn and encoded, so one key is never drawn
    // twice, though other callers wait meanwhile.
    const std::lock_guard<std::mutex> guard (lock);

    auto found = drawn.find (key);

    if (found == drawn.end())
        found = drawn.emplace (key, encode (draw (asset, picture, variant), picture)).first;

    return found->second;
}

const char* DemoArtwork::mimeTypeOf (Picture picture)
{
    return picture == Picture::thumbnail || picture == Picture::sprite ? "image/png" : "image/jpeg";
}

juce::Image DemoArtwork::draw (const DemoAsset& asset, Picture picture, int variant)
{
    // Each variant moves the hue by 0.12, so variant 2 moves it by 0.24; colourFor wraps any
    // excess.
    const auto hue = asset.hue + (float) variant * hueOffsetPerVariant;

    if (picture == Picture::sprite)
    {
        // Ceiling division: 10 frames at 5 to a row give 2 rows, which makes a 1440 x 324 sheet.
        const auto rows = (spriteFrames + framesPerRow - 1) / framesPerRow;
        juce::Image sheet (juce::Image::RGB, frameWidth * framesPerRow, frameHeight * rows, true);
        juce::Graphics g (sheet);

        for (int frame = 0; frame < spriteFrames; ++frame)
        {
            // Frame 7 lands in column 2, row 1, at (576, 162), and its phase is 0.7.
            const juce::Rectangle<int> cell ((frame % framesPerRow) * frameWidth, (frame / framesPerRow) * frameHeight,
                                             frameWidth, frameHeight);
            // Restoring the state after each frame undoes the clip, so reduceClipRegion narrows to
            // one cell at a time. Without it, the clip would shrink to the intersection of every
            // cell so far.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (cell);
            paintPicture (g, cell.toFloat(), asset, hue, (float) frame / (float) spriteFrames);
        }

        return sheet;
    }

    if (picture == Picture::clipFrame)
    {
        juce::Image frame (juce::Image::RGB, clipWidth, clipHeight, true);
        juce::Graphics g (frame);
        // Here the variant is the clip's frame number, so the hue stays the asset's own and only
        // the phase moves, by 1/24 per frame.
        paintPicture (g, frame.getBounds().toFloat(), asset, asset.hue, (float) variant / (float) clipFrames);
        return frame;
    }

    const auto small = picture == Picture::thumbnail;
    juce::Image image (juce::Image::RGB, small ? thumbnailWidth : largeWidth, small ? thumbnailHeight : largeHeight, true);
    juce::Graphics g (image);
    // Detail images 0 to 2 get phases 0, 1/3 and 2/3.
    paintPicture (g, image.getBounds().toFloat(), asset, hue, (float) variant / (float) detailImagesPerAsset);
    return image;
}

juce::MemoryBlock DemoArtwork::encode (const juce::Image& image, Picture picture)
{
    juce::MemoryOutputStream out;

    // The format follows mimeTypeOf, so the bytes always match the type reported for them.
    if (juce::String (mimeTypeOf (picture)) == "image/png")
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, out);
    }
    else
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (jpegQuality);
        jpeg.writeImageToStream (image, out);
    }

    return out.getMemoryBlock();
}
