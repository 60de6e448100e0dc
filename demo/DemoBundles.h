#pragma once

#include "demo/DemoArtwork.h"

#include <map>
#include <mutex>

/** Makes each demo asset's bundle: a zip archive with one folder named after the asset that holds a
    small file of its kind: a plug-in file named like a Windows FFGL plug-in (only a text), a Wire
    patch, or a short footage clip as a numbered picture sequence. Nothing in them is ever run.
    Each archive is made on its first request and kept; any thread may ask. */
class DemoBundles
{
public:
    explicit DemoBundles (DemoArtwork& artwork) : artwork (artwork) {}

    juce::MemoryBlock get (const DemoAsset& asset);

    /** The one folder of the archive: the name without blanks or other characters a path dislikes. */
    static juce::String folderNameOf (const DemoAsset& asset);

private:
    juce::MemoryBlock make (const DemoAsset& asset);

    DemoArtwork& artwork;
    std::mutex lock;
    std::map<juce::String, juce::MemoryBlock> made;
};
