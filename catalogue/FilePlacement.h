#pragma once

#include <juce_core/juce_core.h>

/** Copies and moves of installed content. Nothing here follows a symbolic link: a link met in a
    source fails the copy, and a link met in a deletion is removed, never what it points to. */
class FilePlacement
{
public:
    /** Copies the source into the folder under its own name and returns the placed path through
        placed. A file is copied under a staging name in the folder and then renamed over the name, so
        the folder holds either the earlier file of that name or the complete copy, never a part. A
        folder merges into a folder of that name: files first, then sub-folders, each file through a
        staging name and a rename that replaces a file of the same name; nothing else that is there
        is deleted. The source is checked for links before anything is written. The files written,
        relative to the placed folder, are added to placedFiles. */
    static juce::Result placeCopy (const juce::File& source, const juce::File& folder, juce::File& placed,
                                   juce::StringArray& placedFiles);

    /** Moves every entry of a folder into another one, replacing entries of the same name. */
    static juce::Result moveContents (const juce::File& from, const juce::File& into);

    /** Deletes a file, a link or a folder tree; true when nothing is left at the path. */
    static bool removeTree (const juce::File& path);

    /** The files below the folder, relative to it, without following links: a link counts as a file. */
    static juce::StringArray listFiles (const juce::File& folder);

private:
    static juce::Result checkNoLinks (const juce::File& source);
    static juce::Result placeFile (const juce::File& source, const juce::File& target);
    static juce::Result mergeFolder (const juce::File& source, const juce::File& target, const juce::String& relative,
                                     juce::StringArray& placedFiles);
    static juce::Result moveReplacing (const juce::File& from, const juce::File& to);
    static void addFiles (const juce::File& folder, const juce::String& relative, juce::StringArray& files);
    static bool exists (const juce::File& path);
};
