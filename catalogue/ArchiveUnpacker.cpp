#include "catalogue/ArchiveUnpacker.h"

#include "catalogue/FilePlacement.h"
#include "catalogue/PathSafety.h"

namespace
{
constexpr int copyBufferSize = 32768;

/** The entry's name with the separators of either system as "/", without a folder entry's trailing
    separator. */
juce::String normalisedName (const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.replaceCharacter ('\\', '/');
}

bool isFolderEntry (const juce::String& name)
{
    return name.endsWithChar ('/');
}

juce::String withoutTrailingSeparator (const juce::String& name)
{
    return isFolderEntry (name) ? name.dropLastCharacters (1) : name;
}
}

ArchiveUnpacker::ArchiveUnpacker (const juce::File& archive) : zip (archive)
{
}

juce::Result ArchiveUnpacker::checkEntry (const juce::ZipFile::ZipEntry& entry)
{
    const auto name = normalisedName (entry);

    if (entry.isSymbolicLink)
        return juce::Result::fail ("Archive entry is a symbolic link: " + name);

    if (name.startsWithChar ('/'))
        return juce::Result::fail ("Archive entry has an absolute name: " + name);

    const auto parts = juce::StringArray::fromTokens (withoutTrailingSeparator (name), "/", {});

    if (parts.isEmpty())
        return juce::Result::fail ("Archive entry has no name");

    for (const auto& part : parts)
        if (! isPlainPathComponent (part))
            return juce::Result::fail ("Archive entry has an unsafe name: " + name);

    return juce::Result::ok();
}

juce::Result ArchiveUnpacker::checkAllEntries() const
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto result = checkEntry (*zip.getEntry (i));

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result ArchiveUnpacker::unpackInto (const juce::File& freshFolder)
{
    if (freshFolder.exists() || freshFolder.isSymbolicLink())
        return juce::Result::fail ("Unpack folder exists already: " + freshFolder.getFullPathName());

    auto result = checkAllEntries();

    if (result.failed())
        return result;

    if (! freshFolder.createDirectory())
        return juce::Result::fail ("Failed to create unpack folder: " + freshFolder.getFullPathName());

    result = unpackAll (freshFolder);

    if (result.failed())
        FilePlacement::removeTree (freshFolder);

    return result;
}

juce::Result ArchiveUnpacker::unpackAll (const juce::File& folder)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto result = writeEntry (i, folder);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result ArchiveUnpacker::writeEntry (int index, const juce::File& folder)
{
    const auto& entry = *zip.getEntry (index);
    const auto name = normalisedName (entry);
    const auto target = folder.getChildFile (withoutTrailingSeparator (name));

    if (! target.isAChildOf (folder))
        return juce::Result::fail ("Archive entry lies outside the folder: " + name);

    if (isFolderEntry (name))
        return target.createDirectory();

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("Failed to create folder for archive entry: " + name);

    // A later entry of the same name replaces the earlier one, as an unpack over existing files does.
    if (target.isDirectory() || ! target.deleteFile())
        return juce::Result::fail ("Archive entry cannot replace what is there: " + name);

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("Failed to read archive entry: " + name);

    return copyChecked (*in, target, entry.uncompressedSize);
}

juce::Result ArchiveUnpacker::copyChecked (juce::InputStream& in, const juce::File& target, juce::int64 expectedSize)
{
    juce::FileOutputStream out (target, copyBufferSize);

    if (out.failedToOpen())
        return juce::Result::fail ("Failed to write " + target.getFullPathName());

    juce::HeapBlock<char> buffer (copyBufferSize);
    juce::int64 written = 0;

    for (;;)
    {
        const auto count = in.read (buffer, copyBufferSize);

        if (count <= 0)
            break;

        if (! out.write (buffer, (size_t) count))
            return juce::Result::fail ("Failed to write " + target.getFullPathName());

        written += count;
    }

    out.flush();

    // A damaged entry inflates to fewer bytes than the archive promised.
    if (written != expectedSize || ! out.getStatus().wasOk())
        return juce::Result::fail ("Archive entry is damaged: " + target.getFileName());

    return juce::Result::ok();
}
