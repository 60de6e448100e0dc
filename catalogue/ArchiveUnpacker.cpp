#include "catalogue/ArchiveUnpacker.h"

#include "catalogue/FilePlacement.h"
#include "catalogue/PathSafety.h"

namespace
{
constexpr int copyBufferSize = 32768;
constexpr size_t unbufferedStream = 0;

/** The entry's name with the separators of either system as "/", without a folder entry's trailing
    separator. */
juce::String normalisedName (const ZipDirectory::Entry& entry)
{
    return entry.name.replaceCharacter ('\\', '/');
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

ArchiveUnpacker::ArchiveUnpacker (const juce::File& archive) : directory (archive)
{
}

juce::Result ArchiveUnpacker::checkEntry (const ZipDirectory::Entry& entry)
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
        if (! isSafeArchiveComponent (part))
            return juce::Result::fail ("Archive entry has an unsafe name: " + name);

    return juce::Result::ok();
}

juce::Result ArchiveUnpacker::checkAllEntries() const
{
    if (directory.getError().isNotEmpty())
        return juce::Result::fail (directory.getError());

    for (const auto& entry : directory.getEntries())
    {
        const auto result = checkEntry (entry);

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
    for (const auto& entry : directory.getEntries())
    {
        const auto result = writeEntry (entry, folder);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result ArchiveUnpacker::writeEntry (const ZipDirectory::Entry& entry, const juce::File& folder)
{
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

    const auto in = directory.createStream (entry);

    if (in == nullptr)
        return juce::Result::fail ("Failed to read archive entry: " + name);

    return copyChecked (*in, target, entry.uncompressedSize);
}

juce::Result ArchiveUnpacker::copyChecked (juce::InputStream& in, const juce::File& target, juce::int64 expectedSize)
{
    // An unpack is made durable once for the whole install (one sync of the file system before the
    // install is recorded), not file by file: each chunk goes straight to the file, where a failed
    // write shows at once, and closing the stream leaves no buffer whose flush would sync.
    juce::FileOutputStream out (target, unbufferedStream);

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

    // A damaged entry inflates to fewer bytes than the archive promised.
    if (written != expectedSize || ! out.getStatus().wasOk())
        return juce::Result::fail ("Archive entry is damaged: " + target.getFileName());

    return juce::Result::ok();
}
