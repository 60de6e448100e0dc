/*
 * Packs the 24 JPEG clip frames drawn by DemoArtwork into a Motion-JPEG AVI file, kept per asset
 * under a mutex. makeAvi assembles the RIFF layout from the inside out. First comes a stream list
 * of the stream header and bitmap format, then the header list with the main header. Next is the
 * movie list with one 00dc chunk per frame and an idx1 index of one 16-byte entry per frame, all
 * wrapped as "AVI " in a RIFF chunk. JUCE's writeInt and writeShort write little-endian values, as
 * RIFF requires.
 */
#include "demo/DemoClip.h"

#include <algorithm>

namespace
{
constexpr int mainHeaderBytes = 56;
constexpr int streamHeaderBytes = 56;
constexpr int bitmapHeaderBytes = 40;
constexpr int indexEntryBytes = 16;
constexpr int microsecondsPerSecond = 1000000;
constexpr int hasIndexFlag = 0x10;
// The index flag that marks a key frame; every Motion-JPEG frame stands alone, so each one gets
// it.
constexpr int keyFrameFlag = 0x10;
constexpr int bitsPerPixel = 24;
constexpr int bytesPerPixel = 3;
// All bits set, read as minus one, which the format treats as the default quality.
constexpr juce::uint32 defaultQuality = 0xffffffff;
constexpr const char* frameChunkId = "00dc";
constexpr const char* motionJpeg = "MJPG";

void writeId (juce::OutputStream& out, const char* fourCharacters)
{
    out.write (fourCharacters, 4);
}

/** A chunk: its id, its size, the data and a pad byte that keeps the next chunk at an even offset. */
void writeChunk (juce::OutputStream& out, const char* id, const juce::MemoryBlock& data)
{
    writeId (out, id);
    out.writeInt ((int) data.getSize());
    out.write (data.getData(), data.getSize());

    // The size field counts only the data, and the pad byte is extra: a 4001-byte frame takes 8 +
    // 4001 + 1 = 4010 bytes.
    if (data.getSize() % 2 != 0)
        out.writeByte (0);
}

juce::MemoryBlock list (const char* type, const juce::MemoryBlock& content)
{
    juce::MemoryOutputStream out;
    writeId (out, "LIST");
    // The list's size counts its four-character type as well as the content.
    out.writeInt ((int) content.getSize() + 4);
    writeId (out, type);
    out.write (content.getData(), content.getSize());
    return out.getMemoryBlock();
}

size_t largestOf (const std::vector<juce::MemoryBlock>& frames)
{
    size_t largest = 0;

    for (const auto& frame : frames)
        largest = std::max (largest, frame.getSize());

    return largest;
}

juce::MemoryBlock mainHeader (const std::vector<juce::MemoryBlock>& frames, int width, int height, int fps)
{
    const auto largest = (int) largestOf (frames);
    juce::MemoryOutputStream out;
    // Microseconds per frame, then the maximum data rate, taken as the largest frame times fps; at
    // 24 frames per second the first value is 41666.
    out.writeInt (microsecondsPerSecond / fps);
    out.writeInt (largest * fps);
    out.writeInt (0);                  // padding granularity
    out.writeInt (hasIndexFlag);
    out.writeInt ((int) frames.size());
    out.writeInt (0);                  // initial frames
    out.writeInt (1);                  // streams
    out.writeInt (largest);
    out.writeInt (width);
    out.writeInt (height);
    // Ten 4-byte fields fill 40 bytes, so the last 16 of the 56 are zeros.
    out.writeRepeatedByte (0, (size_t) mainHeaderBytes - out.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock streamHeader (const std::vector<juce::MemoryBlock>& frames, int width, int height, int fps)
{
    juce::MemoryOutputStream out;
    writeId (out, "vids");
    writeId (out, motionJpeg);
    out.writeInt (0);                  // flags
    out.writeShort (0);                // priority
    out.writeShort (0);                // language
    out.writeInt (0);                  // initial frames
    out.writeInt (1);                  // scale: rate / scale is the frame rate
    out.writeInt (fps);
    out.writeInt (0);                  // start
    out.writeInt ((int) frames.size());
    out.writeInt ((int) largestOf (frames));
    out.writeInt ((int) defaultQuality);
    out.writeInt (0);                  // sample size: frames differ in size
    out.writeShort (0);
    out.writeShort (0);
    // The last four shorts form the frame rectangle: left 0, top 0, right width, bottom height.
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    // The fields add up to 56 bytes, which debug builds check here.
    jassert (out.getDataSize() == (size_t) streamHeaderBytes);
    return out.getMemoryBlock();
}

juce::MemoryBlock streamFormat (int width, int height)
{
    juce::MemoryOutputStream out;
    out.writeInt (bitmapHeaderBytes);
    out.writeInt (width);
    out.writeInt (height);
    out.writeShort (1);                // planes
    out.writeShort (bitsPerPixel);
    writeId (out, motionJpeg);
    // The uncompressed image size, so 480 x 270 x 3 gives 388800. Zeros then pad the header from
    // 24 to 40 bytes.
    out.writeInt (width * height * bytesPerPixel);
    out.writeRepeatedByte (0, (size_t) bitmapHeaderBytes - out.getDataSize());
    return out.getMemoryBlock();
}
}

juce::MemoryBlock DemoClip::get (const DemoAsset& asset)
{
    // The clip lock is held while frames are fetched, and each fetch takes the artwork's separate
    // lock inside it.
    const std::lock_guard<std::mutex> guard (lock);
    auto found = made.find (asset.id);

    if (found == made.end())
    {
        std::vector<juce::MemoryBlock> frames;

        // The frame number goes in as the variant, so each frame comes from the artwork cache with
        // the motif turned a further 1/24.
        for (int frame = 0; frame < DemoArtwork::clipFrames; ++frame)
            frames.push_back (artwork.get (asset, DemoArtwork::Picture::clipFrame, frame));

        found = made.emplace (asset.id, makeAvi (frames, DemoArtwork::clipWidth, DemoArtwork::clipHeight, framesPerSecond)).first;
    }

    return found->second;
}

juce::MemoryBlock DemoClip::makeAvi (const std::vector<juce::MemoryBlock>& jpegFrames, int width, int height, int fps)
{
    juce::MemoryOutputStream streamList;
    writeChunk (streamList, "strh", streamHeader (jpegFrames, width, height, fps));
    writeChunk (streamList, "strf", streamFormat (width, height));

    juce::MemoryOutputStream headers;
    writeChunk (headers, "avih", mainHeader (jpegFrames, width, height, fps));
    headers << list ("strl", streamList.getMemoryBlock());

    // Index offsets count from the movie list's type, where the first frame chunk lies 4 bytes on.
    juce::MemoryOutputStream movie, index;

    for (const auto& frame : jpegFrames)
    {
        writeId (index, frameChunkId);
        index.writeInt (keyFrameFlag);
        // Before the frame is written, the movie stream's size is this chunk's start within the
        // list content, and the +4 counts the "movi" type. The first frame gives 4; after a
        // 4001-byte first frame, the second gives 4 + 4010 = 4014.
        index.writeInt ((int) movie.getDataSize() + 4);
        index.writeInt ((int) frame.getSize());
        writeChunk (movie, frameChunkId, frame);
    }

    // Each entry holds id, flags, offset and size, 4 bytes each.
    jassert (index.getDataSize() == jpegFrames.size() * (size_t) indexEntryBytes);

    juce::MemoryOutputStream body;
    writeId (body, "AVI ");
    body << list ("hdrl", headers.getMemoryBlock());
    body << list ("movi", movie.getMemoryBlock());
    // The index chunk follows the movie list inside the RIFF body.
    writeChunk (body, "idx1", index.getMemoryBlock());

    juce::MemoryOutputStream file;
    writeId (file, "RIFF");
    // The RIFF size counts everything after the size field, including the "AVI " type.
    file.writeInt ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}
