#pragma once

#include <juce_core/juce_core.h>

/** Unpacks a downloaded zip archive without letting its entry names decide where anything is
    written: every entry must be a relative path of plain components, and symbolic-link entries are
    refused. All entries are checked before the first byte is written. */
class ArchiveUnpacker
{
public:
    /** The hidden folder beside the archive that an unpack writes into before its entries are moved
        to where they belong. */
    static constexpr const char* stagingFolderName = ".unpacking";

    explicit ArchiveUnpacker (const juce::File& archive);

    /** Zero for a file that is no zip archive. */
    int getNumEntries() const { return zip.getNumEntries(); }

    /** Creates the folder, which must not exist yet, and unpacks every entry into it. On a refusal
        or a failure the folder is removed again, so it either holds the whole archive or is gone. */
    juce::Result unpackInto (const juce::File& freshFolder);

    /** Why the entry may not be unpacked; ok for a file or folder with a safe relative name. */
    static juce::Result checkEntry (const juce::ZipFile::ZipEntry& entry);

private:
    juce::Result checkAllEntries() const;
    juce::Result unpackAll (const juce::File& folder);
    juce::Result writeEntry (int index, const juce::File& folder);
    static juce::Result copyChecked (juce::InputStream& in, const juce::File& target, juce::int64 expectedSize);

    juce::ZipFile zip;

    JUCE_DECLARE_NON_COPYABLE (ArchiveUnpacker)
};
