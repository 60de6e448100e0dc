#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The entries of a zip archive, read from its central directory with our own byte checks, and a
    stream for each. Entry names are decoded as the zip format defines (ZipEntryName) before any JUCE
    string sees them; an archive with a name that cannot be decoded, or whose directory is damaged,
    keeps an error that says why, and no entry of it may be unpacked. */
class ZipDirectory
{
public:
    struct Entry
    {
        juce::String name;
        juce::int64 compressedSize = 0;
        juce::int64 uncompressedSize = 0;
        juce::int64 localHeaderOffset = 0;
        bool deflated = false;
        bool isSymbolicLink = false;
    };

    explicit ZipDirectory (const juce::File& archive);

    const std::vector<Entry>& getEntries() const { return entries; }

    /** Empty when the directory was read; otherwise why the archive cannot be unpacked. */
    const juce::String& getError() const { return error; }

    /** The entry's uncompressed bytes, or nullptr when its local header is damaged. */
    std::unique_ptr<juce::InputStream> createStream (const Entry& entry) const;

private:
    juce::int64 findCentralDirectory (juce::InputStream& in, int& numEntries) const;
    void readEntries (juce::InputStream& in);
    bool readEntry (const juce::uint8* record, size_t available, size_t& recordSize);

    juce::File file;
    std::vector<Entry> entries;
    juce::String error;
};
