#pragma once

#include <juce_core/juce_core.h>

/** Which files each bundle placed into a folder, so that bundles of different assets can share a
    top-level folder and an uninstall takes away only what its bundle brought. The records lie in the
    data folder, one per bundle and placed folder, each named by digests of the folder and of its
    owner so that every owner has one, whatever its characters or length; the owner is kept inside.
    Records that earlier versions named by the owner itself still count. The host folders hold
    nothing but the content. */
class PlacementRecord
{
public:
    static constexpr const char* folderName = "placements";

    /** Records the files, relative to the placed folder, that the owner placed there; replaces an
        earlier record of the same owner and folder. */
    static bool save (const juce::File& placed, const juce::String& owner, const juce::StringArray& files);

    static bool exists (const juce::File& placed, const juce::String& owner);

    /** Deletes the files of the owner's record that no other record of the folder lists, then the
        folders that this left empty (the placed folder too), then the record. Files no record lists
        stay. False when something could not be deleted; the record then stays. */
    static bool removeOwnFiles (const juce::File& placed, const juce::String& owner);

    /** Deletes the listed files, relative to the placed folder, that no record of the folder lists,
        then the folders that this left empty (the placed folder too). Folders that still hold
        anything stay. False when something could not be deleted. */
    static bool removeUnrecordedFiles (const juce::File& placed, const juce::StringArray& files);

    static void forget (const juce::File& placed, const juce::String& owner);

private:
    static juce::File getFolder();
    static juce::String prefixFor (const juce::File& placed);
    static juce::File recordFile (const juce::File& placed, const juce::String& owner);
    static juce::File earlierRecordFile (const juce::File& placed, const juce::String& owner);
    static juce::File findRecord (const juce::File& placed, const juce::String& owner);
    static juce::StringArray read (const juce::File& record, const juce::File& placed);
    static juce::StringArray filesOfRecords (const juce::File& placed, const juce::Array<juce::File>& except);
    static bool removeFiles (const juce::File& placed, const juce::StringArray& files, const juce::StringArray& kept);
    static bool removeEmptyFolders (juce::File folder, const juce::File& placed);
};
