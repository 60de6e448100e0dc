/*
 * Builds each asset's zip archive once and caches it by asset id under a mutex. make chooses the
 * content by kind: three detail images from DemoArtwork for footage, a small patch text for Wire
 * assets, or a text in a .dll-named file for plug-ins. It then adds a readme, all inside one
 * folder named by folderNameOf.
 */
#include "demo/DemoBundles.h"

namespace
{
// Text entries use the strongest deflate level; picture entries pass 0 and are stored as they are,
// since JPEG data hardly shrinks.
constexpr int compressionLevel = 9;
constexpr int footageFrames = DemoArtwork::detailImagesPerAsset;

juce::String pluginText (const DemoAsset& asset)
{
    return "Zentrova demo store\r\n"
           "This is not a plug-in. It stands in for the FFGL plug-in \"" + asset.name + "\" " + asset.version
           + " so that the demo can show an install end to end.\r\n";
}

juce::String wirePatchText (const DemoAsset& asset)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Zentrova demo store: a placeholder Wire patch, it does nothing. -->\n"
           "<Patch name=\"" + asset.name + "\" version=\"" + asset.version + "\" kind=\"" + asset.type + "\"/>\n";
}

void addText (juce::ZipFile::Builder& zip, const juce::String& path, const juce::String& text)
{
    // The stream keeps its own copy of the bytes, so the temporary string may go, and the builder
    // takes ownership of the stream.
    zip.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                  compressionLevel, path, juce::Time::getCurrentTime());
}

void addData (juce::ZipFile::Builder& zip, const juce::String& path, const juce::MemoryBlock& data)
{
    zip.addEntry (new juce::MemoryInputStream (data, true), 0, path, juce::Time::getCurrentTime());
}
}

juce::MemoryBlock DemoBundles::get (const DemoAsset& asset)
{
    // The bundle lock is held across make, which takes the artwork's separate lock inside it.
    const std::lock_guard<std::mutex> guard (lock);
    auto found = made.find (asset.id);

    if (found == made.end())
        found = made.emplace (asset.id, make (asset)).first;

    return found->second;
}

juce::String DemoBundles::folderNameOf (const DemoAsset& asset)
{
    // Keeps only ASCII letters and digits: "Smoke Loops" gives "SmokeLoops".
    return asset.name.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

juce::MemoryBlock DemoBundles::make (const DemoAsset& asset)
{
    const auto folder = folderNameOf (asset) + "/";
    juce::ZipFile::Builder zip;

    if (asset.isFootage())
    {
        // Frames are numbered from 1 and padded to three digits, for example
        // SmokeLoops/SmokeLoops_001.jpg up to _003.jpg.
        for (int frame = 0; frame < footageFrames; ++frame)
            addData (zip, folder + folderNameOf (asset) + "_" + juce::String (frame + 1).paddedLeft ('0', 3) + ".jpg",
                     artwork.get (asset, DemoArtwork::Picture::image, frame));
    }
    else if (asset.isWire())
    {
        addText (zip, folder + folderNameOf (asset) + ".wire", wirePatchText (asset));
    }
    else
    {
        addText (zip, folder + folderNameOf (asset) + ".dll", pluginText (asset));
    }

    addText (zip, folder + "readme.txt", "Made by the Zentrova demo store. Nothing here is a real product.\n");

    juce::MemoryOutputStream out;
    zip.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
