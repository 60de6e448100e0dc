/*
 * Keeps one record file per placed folder and owner, listing the files that owner placed, so that
 * removal deletes only files no other record still lists. A record's name is the hash prefix of
 * the folder path followed by the owner's SHA-256. Its text holds the folder path, the escaped
 * owner, then one relative file per line. Earlier-format .txt records, named by owner, are still
 * found and read, and are deleted once a current record is saved.
 */
#include "catalogue/PlacementRecord.h"

#include "catalogue/FilePlacement.h"
#include "catalogue/PathSafety.h"
#include "platform/Utf8Text.h"
#include "service/AppDataFolder.h"
#include "service/FileReplacement.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr const char* recordExtension = ".record";
/** Earlier versions named a record by its owner, with this extension, and kept no owner line. */
constexpr const char* earlierRecordExtension = ".txt";
constexpr int hashDigits = 16;

/** The owner as one line of the record, whatever characters it holds. */
juce::String ownerLine (const juce::String& owner)
{
    // URL escaping turns a line break in the owner into an escape code, so the owner stays one
    // line and never shifts the file list.
    return juce::URL::addEscapeChars (owner, false);
}
}

juce::File PlacementRecord::getFolder()
{
    return getAppDataFolder().getChildFile (folderName);
}

juce::String PlacementRecord::prefixFor (const juce::File& placed)
{
    // The hex hash is padded to 16 digits and ends in "-", so one folder's prefix is never the
    // start of another folder's prefix.
    return juce::String::toHexString (placed.getFullPathName().hashCode64()).paddedLeft ('0', hashDigits) + "-";
}

juce::File PlacementRecord::recordFile (const juce::File& placed, const juce::String& owner)
{
    // Hashing the owner gives a safe file name whatever characters the owner holds.
    return getFolder().getChildFile (prefixFor (placed) + juce::SHA256 (owner.toUTF8()).toHexString() + recordExtension);
}

juce::File PlacementRecord::earlierRecordFile (const juce::File& placed, const juce::String& owner)
{
    const auto name = prefixFor (placed) + owner + earlierRecordExtension;
    // An owner that cannot form a plain file name gives an empty File, so findRecord finds no
    // earlier record for it.
    return isPlainPathComponent (name) ? getFolder().getChildFile (name) : juce::File();
}

juce::File PlacementRecord::findRecord (const juce::File& placed, const juce::String& owner)
{
    const auto record = recordFile (placed, owner);

    if (record.existsAsFile())
        return record;

    const auto earlier = earlierRecordFile (placed, owner);
    return earlier.existsAsFile() ? earlier : juce::File();
}

bool PlacementRecord::save (const juce::File& placed, const juce::String& owner, const juce::StringArray& files)
{
    if (getFolder().createDirectory().failed())
        return false;

    // The first line names the folder, so that two folders of one hash never mix their files.
    const auto text = placed.getFullPathName() + "\n" + ownerLine (owner) + "\n" + files.joinIntoString ("\n");

    // The earlier-format record is deleted only after the new one is written, so a failed save
    // leaves the earlier record readable.
    if (! FileReplacement::replace (recordFile (placed, owner), text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    earlierRecordFile (placed, owner).deleteFile();
    return true;
}

bool PlacementRecord::exists (const juce::File& placed, const juce::String& owner)
{
    // A record that lists no files, or whose first line names another folder, counts as absent.
    return read (findRecord (placed, owner), placed).size() > 0;
}

void PlacementRecord::forget (const juce::File& placed, const juce::String& owner)
{
    recordFile (placed, owner).deleteFile();
    earlierRecordFile (placed, owner).deleteFile();
}

juce::StringArray PlacementRecord::read (const juce::File& record, const juce::File& placed)
{
    if (! record.existsAsFile())
        return {};

    juce::StringArray lines;
    lines.addLines (Utf8Text::readFile (record));
    // Earlier records hold only the folder line; current ones add the owner line, which is dropped
    // unread.
    const auto headerLines = record.hasFileExtension (earlierRecordExtension) ? 1 : 2;

    // A record whose first line is another folder's path, from two paths of one hash, yields
    // nothing.
    if (lines.size() < headerLines || lines[0] != placed.getFullPathName())
        return {};

    lines.removeRange (0, headerLines);
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray PlacementRecord::filesOfRecords (const juce::File& placed, const juce::Array<juce::File>& except)
{
    juce::StringArray files;

    // Records of both formats are gathered; except holds the owner's own records so they do not
    // protect its own files from removal.
    for (const auto* extension : { recordExtension, earlierRecordExtension })
        for (const auto& record : getFolder().findChildFiles (juce::File::findFiles, false, prefixFor (placed) + "*" + extension))
            if (! except.contains (record))
                files.addArray (read (record, placed));

    return files;
}

bool PlacementRecord::removeOwnFiles (const juce::File& placed, const juce::String& owner)
{
    // Example: owner A recorded x and y and owner B records y, so only x is removed. A's records
    // are forgotten only when every removal succeeded, so a failed run can be repeated.
    const auto others = filesOfRecords (placed, { recordFile (placed, owner), earlierRecordFile (placed, owner) });
    const auto removedAll = removeFiles (placed, read (findRecord (placed, owner), placed), others);

    if (removedAll)
        forget (placed, owner);

    return removedAll;
}

bool PlacementRecord::removeUnrecordedFiles (const juce::File& placed, const juce::StringArray& files)
{
    // Every file that any record lists is kept, so only the given files that no owner records are
    // removed.
    return removeFiles (placed, files, filesOfRecords (placed, {}));
}

bool PlacementRecord::removeFiles (const juce::File& placed, const juce::StringArray& files, const juce::StringArray& kept)
{
    auto removedAll = true;

    for (const auto& relative : files)
    {
        const auto file = placed.getChildFile (relative);

        // A record is a file on disk: what it names is deleted only inside the placed folder.
        if (kept.contains (relative) || ! liesInside (file, placed))
            continue;

        // removeTree runs before the &&, so every file is still tried after an earlier failure.
        removedAll = FilePlacement::removeTree (file) && removedAll;
        // Prunes the folders this deletion may have emptied, from the file's folder upward.
        removedAll = removeEmptyFolders (file.getParentDirectory(), placed) && removedAll;
    }

    // A last prune of placed itself deletes the placed folder when nothing is left in it.
    return removeEmptyFolders (placed, placed) && removedAll;
}

bool PlacementRecord::removeEmptyFolders (juce::File folder, const juce::File& placed)
{
    for (;;)
    {
        // Stops without failure at a folder that is missing, is a link or still holds entries, so
        // a link is never deleted or followed here.
        if (! folder.isDirectory() || folder.isSymbolicLink()
            || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
            return true;

        if (! folder.deleteFile())
            return false;

        // The walk stops after deleting placed, so it never climbs above the placed folder.
        if (folder == placed)
            return true;

        folder = folder.getParentDirectory();
    }
}
