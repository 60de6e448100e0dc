/*
 * Reads a zip archive's entry list once, at construction, and later hands out a stream for any
 * listed entry. The constructor finds the end-of-directory record near the file's tail. It then
 * walks the central directory record by record, checking each record's lengths against the bytes
 * actually read. The first damaged record, undecodable name or unsupported method stops the walk
 * and leaves its message in error. createStream reopens the archive on each call, so it shares
 * only the path and the parsed entries with the reading code.
 */
#include "catalogue/ZipDirectory.h"

#include "catalogue/ZipEntryName.h"

namespace
{
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 centralHeaderSignature = 0x02014b50;
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr int endOfDirectorySize = 22;
constexpr int endEntryCountOffset = 10;
constexpr int endDirectoryOffsetOffset = 16;
constexpr juce::int64 longestArchiveComment = 0xffff;

constexpr size_t centralHeaderSize = 46;
constexpr size_t flagsOffset = 8;
constexpr size_t methodOffset = 10;
constexpr size_t compressedSizeOffset = 20;
constexpr size_t uncompressedSizeOffset = 24;
constexpr size_t nameLengthOffset = 28;
constexpr size_t extraLengthOffset = 30;
constexpr size_t commentLengthOffset = 32;
constexpr size_t attributesOffset = 38;
constexpr size_t localOffsetOffset = 42;

constexpr int localHeaderSize = 30;
constexpr int localNameLengthOffset = 26;
constexpr int localExtraLengthOffset = 28;

constexpr int storedMethod = 0;
constexpr int deflatedMethod = 8;

constexpr int unixModeShift = 16;
constexpr juce::uint32 unixFileTypeMask = 0170000;
constexpr juce::uint32 unixSymbolicLink = 0120000;

juce::uint16 readShort (const juce::uint8* p)
{
    return juce::ByteOrder::littleEndianShort (p);
}

juce::uint32 readInt (const juce::uint8* p)
{
    return juce::ByteOrder::littleEndianInt (p);
}
}

ZipDirectory::ZipDirectory (const juce::File& archive) : file (archive)
{
    juce::FileInputStream in (file);

    if (in.openedOk())
        readEntries (in);
}

// Scans backwards because the end record follows an archive comment of up to 0xffff bytes, so only
// the last 22 + 0xffff bytes can hold it. For a 100-byte file the tail starts at 0 and the first
// candidate is byte 78. A file shorter than 22 bytes has no candidate and gives -1. The offset
// comes from an unsigned 32-bit field, so a found record never yields a negative value.
juce::int64 ZipDirectory::findCentralDirectory (juce::InputStream& in, int& numEntries) const
{
    const auto length = in.getTotalLength();
    const auto tailStart = juce::jmax ((juce::int64) 0, length - endOfDirectorySize - longestArchiveComment);
    juce::MemoryBlock tail;
    in.setPosition (tailStart);
    in.readIntoMemoryBlock (tail, (ssize_t) (length - tailStart));
    const auto* bytes = static_cast<const juce::uint8*> (tail.getData());

    for (auto i = (juce::int64) tail.getSize() - endOfDirectorySize; i >= 0; --i)
    {
        if (readInt (bytes + i) != endOfDirectorySignature)
            continue;

        numEntries = readShort (bytes + i + endEntryCountOffset);
        return readInt (bytes + i + endDirectoryOffsetOffset);
    }

    return -1;
}

void ZipDirectory::readEntries (juce::InputStream& in)
{
    int numEntries = 0;
    const auto start = findCentralDirectory (in, numEntries);

    // With no end record, or an offset at or past the file's end, the entry list stays empty and
    // no error is set.
    if (start < 0 || start >= in.getTotalLength())
        return;

    juce::MemoryBlock directory;
    in.setPosition (start);
    // Everything from the directory's start to the end of the file is read into one block, and
    // each record is then bounded by what remains of that block rather than by the sizes the
    // records claim.
    in.readIntoMemoryBlock (directory, (ssize_t) (in.getTotalLength() - start));
    const auto* bytes = static_cast<const juce::uint8*> (directory.getData());
    size_t position = 0;

    for (int i = 0; i < numEntries && error.isEmpty(); ++i)
    {
        size_t recordSize = 0;

        if (! readEntry (bytes + position, directory.getSize() - position, recordSize))
            break;

        position += recordSize;
    }
}

bool ZipDirectory::readEntry (const juce::uint8* record, size_t available, size_t& recordSize)
{
    if (available < centralHeaderSize || readInt (record) != centralHeaderSignature)
    {
        error = "Archive directory is damaged";
        return false;
    }

    const size_t nameLength = readShort (record + nameLengthOffset);
    // Each of the three variable lengths is 16-bit, so a record is at most 46 + 3 × 65535 bytes;
    // comparing that with what is left keeps the name read and the next record's start inside the
    // block.
    recordSize = centralHeaderSize + nameLength + readShort (record + extraLengthOffset)
               + readShort (record + commentLengthOffset);

    if (recordSize > available)
    {
        error = "Archive directory is damaged";
        return false;
    }

    const auto name = ZipEntryName::decode (record + centralHeaderSize, nameLength,
                                            (readShort (record + flagsOffset) & ZipEntryName::utf8Flag) != 0);
    const auto method = readShort (record + methodOffset);

    // A refused entry still counts, so that the archive reads as refused rather than empty.
    Entry entry;

    if (! name.has_value())
        error = "Archive entry has a name that is not valid text";
    else if (method != storedMethod && method != deflatedMethod)
        error = "Archive entry is compressed in a way that is not supported: " + *name;

    if (error.isNotEmpty())
    {
        entries.push_back (entry);
        return false;
    }

    entry.name = *name;
    entry.compressedSize = readInt (record + compressedSizeOffset);
    entry.uncompressedSize = readInt (record + uncompressedSizeOffset);
    entry.localHeaderOffset = readInt (record + localOffsetOffset);
    entry.deflated = method == deflatedMethod;
    // The upper 16 bits of the external attributes carry a Unix mode, and only its file-type bits
    // are compared: a mode of 0120777 counts as a link, one of 0100644 does not.
    entry.isSymbolicLink = ((readInt (record + attributesOffset) >> unixModeShift) & unixFileTypeMask) == unixSymbolicLink;
    entries.push_back (entry);
    return true;
}

std::unique_ptr<juce::InputStream> ZipDirectory::createStream (const Entry& entry) const
{
    auto in = std::make_unique<juce::FileInputStream> (file);
    juce::uint8 header[localHeaderSize];

    if (! in->openedOk() || ! in->setPosition (entry.localHeaderOffset)
        || in->read (header, localHeaderSize) != localHeaderSize || readInt (header) != localHeaderSignature)
        return nullptr;

    // Data begins after the local header's own name and extra fields, whose lengths are read here
    // rather than taken from the central directory, since the two headers may differ.
    const auto dataStart = entry.localHeaderOffset + localHeaderSize + readShort (header + localNameLengthOffset)
                         + readShort (header + localExtraLengthOffset);

    if (dataStart + entry.compressedSize > in->getTotalLength())
        return nullptr;

    // The subregion takes ownership of the file stream and the decompressor takes ownership of the
    // subregion, so the returned pointer owns the whole chain.
    auto data = std::make_unique<juce::SubregionStream> (in.release(), dataStart, entry.compressedSize, true);

    if (! entry.deflated)
        return data;

    // Deflated entries are raw deflate data with no zlib or gzip wrapper; the uncompressed size is
    // passed as the stream's total length.
    return std::make_unique<juce::GZIPDecompressorInputStream> (data.release(), true,
                                                                juce::GZIPDecompressorInputStream::deflateFormat,
                                                                entry.uncompressedSize);
}
