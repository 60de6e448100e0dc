#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Copies and moves of installed content. Nothing here follows a symbolic link: a link met in a
    source fails the copy, and a link met in a deletion is removed, never what it points to. */
class FilePlacement
{
public:
    /** How a placement takes its source. A copy leaves the source as it is. A move renames each file
        into place when the source lies on the folder's file system and copies it otherwise, so the
        source is used up: only an unpacked download, which goes anyway, is moved. */
    enum class Mode
    {
        copy,
        move
    };

    /** Places the source into the folder under its own name and returns the placed path through
        placed. A file reaches its name in one rename (of the source, or of a copy made under a
        staging name in the folder), so the folder holds either the earlier file of that name or the
        complete new one, never a part. A folder merges into a folder of that name: files first, then
        sub-folders, each file replacing a file of the same name; nothing else that is there is
        deleted; a move renames a folder that is not there yet whole. The source is checked for links
        before anything is placed. The files placed, relative to the placed folder, are added to
        placedFiles. Nothing is synced to disk. */
    static juce::Result place (const juce::File& source, const juce::File& folder, Mode mode, juce::File& placed,
                               juce::StringArray& placedFiles);

    /** Moves every entry of a folder into another one, replacing entries of the same name. */
    static juce::Result moveContents (const juce::File& from, const juce::File& into);

    /** Deletes a file, a link or a folder tree; true when nothing is left at the path. */
    static bool removeTree (const juce::File& path);

    /** The files below the folder, relative to it, without following links: a link counts as a file. */
    static juce::StringArray listFiles (const juce::File& folder);

    /** Writes everything the file system that holds the path has cached to disk; false when that
        failed, so that what was written there may not survive a power cut. */
    static bool syncFileSystem (const juce::File& path);

    /** What syncFileSystem does instead of the real sync, which nothing a test can arrange makes
        fail; an empty function puts the real one back. Main thread only. */
    using Sync = std::function<bool (const juce::File&)>;
    static void setSyncForTesting (Sync sync);

private:
    static juce::Result checkNoLinks (const juce::File& source);
    static bool canRename (const juce::File& source, const juce::File& folder);
    static juce::Result placeFile (const juce::File& source, const juce::File& target, bool rename);
    static juce::Result mergeFolder (const juce::File& source, const juce::File& target, const juce::String& relative,
                                     bool rename, juce::StringArray& placedFiles);
    static juce::Result moveReplacing (const juce::File& from, const juce::File& to);
    static void addFiles (const juce::File& folder, const juce::String& relative, juce::StringArray& files);
    static bool exists (const juce::File& path);
};
