#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zentrova::test
{
/** One entry of a test archive. A link entry stores its content as the link's target, the way zip
    tools record symbolic links. */
struct ZipEntryRecipe
{
    juce::String name;
    juce::String content;
    bool symbolicLink = false;
};

/** One stored entry whose name is given as raw bytes, in whatever code page, with or without the
    flag that marks a UTF-8 name. */
struct RawZipEntry
{
    std::string nameBytes;
    std::string content;
    bool utf8Flag = false;
};

/** Writes a zip archive of stored entries byte by byte, as other zip tools do. */
juce::MemoryBlock makeRawZip (const std::vector<RawZipEntry>& entries);

/** Writes a zip archive with exactly these entry names, however hostile, and returns its bytes. */
juce::MemoryBlock makeZip (const std::vector<ZipEntryRecipe>& entries);

/** Writes the archive into the file. */
void writeZip (const juce::File& file, const std::vector<ZipEntryRecipe>& entries);

/** The file's bytes as a string, for a fake server to send. */
std::string bytesOf (const juce::MemoryBlock& data);

/** Raises the uncompressed size that the archive's central directory states for its first entry,
    so that the entry unpacks to fewer bytes than promised. */
void overstateFirstEntrySize (juce::MemoryBlock& zip);
}
