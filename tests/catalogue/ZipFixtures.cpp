/*
 * Builds zip archives in memory for tests in two ways. makeZip goes through JUCE's
 * ZipFile::Builder, turning each link recipe into a real symbolic link in a temporary folder that
 * is removed once the archive is written. makeRawZip writes the local headers, central directory
 * and end record itself with stored content, so name bytes and the UTF-8 flag are exactly as
 * given. overstateFirstEntrySize patches a finished archive in place.
 */
#include "tests/catalogue/ZipFixtures.h"

#include "tests/support/TestEnvironment.h"

#include <zlib.h>

namespace zentrova::test
{
namespace
{
// Zero serves twice: as the header's compression method for stored data and as the builder's level
// that stores without compressing.
constexpr int stored = 0;
constexpr int deflated = 9;
constexpr juce::uint32 centralHeaderSignature = 0x02014b50;
// Offset of the uncompressed size in a central header as makeRawZip writes it: signature 4,
// version made by 2, then version 2, flags 2, method 2, time 2, date 2, CRC 4 and compressed size
// 4, which sums to 24.
constexpr size_t uncompressedSizeOffset = 24;

constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr int versionNeeded = 20;
// Bit 11 of the flags field, 2048.
constexpr int utf8NameFlag = 1 << 11;

void writeShort (juce::MemoryOutputStream& out, int value)
{
    // MemoryOutputStream writes shorts and ints little-endian, the byte order zip headers use.
    out.writeShort ((short) value);
}

/** The fields that the local and the central header share, from the version needed on. */
void writeCommonFields (juce::MemoryOutputStream& out, const RawZipEntry& entry)
{
    writeShort (out, versionNeeded);
    writeShort (out, entry.utf8Flag ? utf8NameFlag : 0);
    writeShort (out, stored);
    // Modification time and date are both left zero.
    writeShort (out, 0);
    writeShort (out, 0);
    out.writeInt ((int) crc32 (0, reinterpret_cast<const Bytef*> (entry.content.data()), (uInt) entry.content.size()));
    // Compressed and uncompressed sizes are equal because content is stored as is.
    out.writeInt ((int) entry.content.size());
    out.writeInt ((int) entry.content.size());
    writeShort (out, (int) entry.nameBytes.size());
    // No extra field follows the name.
    writeShort (out, 0);
}

/** The builder records a link entry only from a real link on disk. */
juce::File makeLink (const juce::File& folder, const ZipEntryRecipe& entry, int index)
{
    // The index counts link entries only, giving each link its own file name.
    const auto link = folder.getChildFile ("link" + juce::String (index));
    juce::File::createSymbolicLink (link, entry.content, true);
    return link;
}
}

juce::MemoryBlock makeZip (const std::vector<ZipEntryRecipe>& entries)
{
    const auto links = makeTempFolder ("zip-links");
    juce::ZipFile::Builder builder;
    int index = 0;

    for (const auto& entry : entries)
    {
        if (entry.symbolicLink)
            builder.addFile (makeLink (links, entry, index++), stored, entry.name);
        else
            builder.addEntry (new juce::MemoryInputStream (entry.content.toRawUTF8(), entry.content.getNumBytesAsUTF8(), true),
                              deflated, entry.name, juce::Time::getCurrentTime());
    }

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    // Removed only after writeToStream, which reads the link files while writing.
    links.deleteRecursively();
    return out.getMemoryBlock();
}

juce::MemoryBlock makeRawZip (const std::vector<RawZipEntry>& entries)
{
    juce::MemoryOutputStream out;
    std::vector<int> offsets;

    for (const auto& entry : entries)
    {
        // Each local header's offset is kept for its central directory entry.
        offsets.push_back ((int) out.getPosition());
        out.writeInt ((int) localHeaderSignature);
        writeCommonFields (out, entry);
        out.write (entry.nameBytes.data(), entry.nameBytes.size());
        out.write (entry.content.data(), entry.content.size());
    }

    const auto directoryStart = (int) out.getPosition();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        out.writeInt ((int) centralHeaderSignature);
        writeShort (out, versionNeeded);
        writeCommonFields (out, entries[i]);
        // Comment length, disk number and internal attributes, then zero external attributes and
        // the local header offset.
        writeShort (out, 0);
        writeShort (out, 0);
        writeShort (out, 0);
        out.writeInt (0);
        out.writeInt (offsets[i]);
        out.write (entries[i].nameBytes.data(), entries[i].nameBytes.size());
    }

    const auto directorySize = (int) out.getPosition() - directoryStart;
    out.writeInt ((int) endOfDirectorySignature);
    writeShort (out, 0);
    writeShort (out, 0);
    // Entries on this disk and in total are the same count, as the archive spans one disk.
    writeShort (out, (int) entries.size());
    writeShort (out, (int) entries.size());
    out.writeInt (directorySize);
    out.writeInt (directoryStart);
    // No archive comment.
    writeShort (out, 0);
    return out.getMemoryBlock();
}

void writeZip (const juce::File& file, const std::vector<ZipEntryRecipe>& entries)
{
    const auto data = makeZip (entries);
    file.replaceWithData (data.getData(), data.getSize());
}

std::string bytesOf (const juce::MemoryBlock& data)
{
    // The explicit size keeps any zero bytes in the archive.
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

void overstateFirstEntrySize (juce::MemoryBlock& zip)
{
    auto* bytes = static_cast<juce::uint8*> (zip.getData());

    // The bound skips positions so near the end that the size field would run past the data.
    for (size_t i = 0; i + uncompressedSizeOffset + 4 <= zip.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != centralHeaderSignature)
            continue;

        const auto size = juce::ByteOrder::littleEndianInt (bytes + i + uncompressedSizeOffset);
        // Stores size plus one little-endian, e.g. a stated 5 becomes 6; only the first central
        // header matched is changed, and an archive with none stays as it was.
        const auto larger = juce::ByteOrder::swapIfBigEndian (size + 1);
        memcpy (bytes + i + uncompressedSizeOffset, &larger, sizeof (larger));
        return;
    }
}
}
