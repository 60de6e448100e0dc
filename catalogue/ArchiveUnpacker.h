#pragma once

#include "catalogue/ZipDirectory.h"

#include <juce_core/juce_core.h>

/** Unpacks a downloaded zip archive without letting its entry names decide where anything is
    written: every entry must be a relative path of safe components (ZipDirectory decodes the names
    first), and symbolic-link entries are refused. All entries are checked before the first byte is
    written. */
class ArchiveUnpacker
{
public:
    /** The hidden folder beside the archive that an unpack writes into before its entries are moved
        to where they belong. */
    static constexpr const char* stagingFolderName = ".unpacking";

    explicit ArchiveUnpacker (const juce::File& archive);

    /** Zero for a file that is no zip archive. */
    int getNumEntries() const { return (int) directory.getEntries().size(); }

    /** Creates the folder, which must not exist yet, and unpacks every entry into it. On a refusal
        or a failure the folder is removed again, so it either holds the whole archive or is gone. The
        files are written without a disk sync: whoever records the install syncs once before. */
    juce::Result unpackInto (const juce::File& freshFolder);

    /** Why the entry may not be unpacked; ok for a file or folder with a safe relative name. */
    static juce::Result checkEntry (const ZipDirectory::Entry& entry);

private:
    juce::Result checkAllEntries() const;
    juce::Result unpackAll (const juce::File& folder);
    juce::Result writeEntry (const ZipDirectory::Entry& entry, const juce::File& folder);
    static juce::Result copyChecked (juce::InputStream& in, const juce::File& target, juce::int64 expectedSize);

    ZipDirectory directory;

    JUCE_DECLARE_NON_COPYABLE (ArchiveUnpacker)
};
