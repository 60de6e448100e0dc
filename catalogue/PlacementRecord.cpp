#include "catalogue/PlacementRecord.h"

#include "catalogue/FilePlacement.h"
#include "catalogue/PathSafety.h"
#include "platform/Utf8Text.h"
#include "service/AppDataFolder.h"
#include "service/FileReplacement.h"

namespace
{
constexpr const char* recordExtension = ".txt";
constexpr int hashDigits = 16;
}

juce::File PlacementRecord::getFolder()
{
    return getAppDataFolder().getChildFile (folderName);
}

juce::String PlacementRecord::prefixFor (const juce::File& placed)
{
    return juce::String::toHexString (placed.getFullPathName().hashCode64()).paddedLeft ('0', hashDigits) + "-";
}

juce::File PlacementRecord::recordFile (const juce::File& placed, const juce::String& owner)
{
    const auto name = prefixFor (placed) + owner + recordExtension;
    return isPlainPathComponent (name) ? getFolder().getChildFile (name) : juce::File();
}

bool PlacementRecord::save (const juce::File& placed, const juce::String& owner, const juce::StringArray& files)
{
    const auto record = recordFile (placed, owner);

    if (record == juce::File() || getFolder().createDirectory().failed())
        return false;

    // The first line names the folder, so that two folders of one hash never mix their files.
    const auto text = placed.getFullPathName() + "\n" + files.joinIntoString ("\n");
    return FileReplacement::replace (record, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool PlacementRecord::exists (const juce::File& placed, const juce::String& owner)
{
    const auto record = recordFile (placed, owner);
    return record.existsAsFile() && read (record, placed).size() > 0;
}

void PlacementRecord::forget (const juce::File& placed, const juce::String& owner)
{
    recordFile (placed, owner).deleteFile();
}

juce::StringArray PlacementRecord::read (const juce::File& record, const juce::File& placed)
{
    juce::StringArray lines;
    lines.addLines (Utf8Text::readFile (record));

    if (lines.isEmpty() || lines[0] != placed.getFullPathName())
        return {};

    lines.remove (0);
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray PlacementRecord::filesOfOthers (const juce::File& placed, const juce::File& ownRecord)
{
    juce::StringArray files;

    for (const auto& record : getFolder().findChildFiles (juce::File::findFiles, false, prefixFor (placed) + "*"))
        if (record != ownRecord)
            files.addArray (read (record, placed));

    return files;
}

bool PlacementRecord::removeOwnFiles (const juce::File& placed, const juce::String& owner)
{
    const auto record = recordFile (placed, owner);
    const auto others = filesOfOthers (placed, record);
    auto removedAll = true;

    for (const auto& relative : read (record, placed))
    {
        const auto file = placed.getChildFile (relative);

        // A record is a file on disk: what it names is deleted only inside the placed folder.
        if (others.contains (relative) || ! liesInside (file, placed))
            continue;

        removedAll = FilePlacement::removeTree (file) && removedAll;
        removedAll = removeEmptyFolders (file.getParentDirectory(), placed) && removedAll;
    }

    removedAll = removeEmptyFolders (placed, placed) && removedAll;

    if (removedAll)
        record.deleteFile();

    return removedAll;
}

bool PlacementRecord::removeEmptyFolders (juce::File folder, const juce::File& placed)
{
    for (;;)
    {
        if (! folder.isDirectory() || folder.isSymbolicLink()
            || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
            return true;

        if (! folder.deleteFile())
            return false;

        if (folder == placed)
            return true;

        folder = folder.getParentDirectory();
    }
}
