#pragma once

#include "demo/DemoArtwork.h"

#include <map>
#include <mutex>
#include <vector>

/** The front page's video: a short loop of an asset's artwork as Motion JPEG in an AVI file, which
    GStreamer's AVI demuxer and JPEG decoder (its good plug-ins) play. Made in code from the demo's
    own pictures, so the demo needs no video tool and fetches nothing. Each clip is made on its
    first request and kept; any thread may ask. */
class DemoClip
{
public:
    static constexpr int framesPerSecond = 12;
    static constexpr const char* mimeType = "video/x-msvideo";

    explicit DemoClip (DemoArtwork& artwork) : artwork (artwork) {}

    juce::MemoryBlock get (const DemoAsset& asset);

private:
    /** An AVI file of one Motion JPEG stream with these frames, every one a key frame. */
    static juce::MemoryBlock makeAvi (const std::vector<juce::MemoryBlock>& jpegFrames, int width, int height, int fps);

    DemoArtwork& artwork;
    std::mutex lock;
    std::map<juce::String, juce::MemoryBlock> made;
};
