#pragma once

#include <juce_core/juce_core.h>

/** Copies and moves of installed content. Nothing here follows a symbolic link: a link met in a
    source fails the copy, and a link met in a deletion is removed, never what it points to. */
class FilePlacement
{
public:
    /** Copies a file, or a folder with everything in it, to a target that does not exist yet. */
    static juce::Result copyWithoutLinks (const juce::File& source, const juce::File& target);

    /** Copies the source into the folder under its own name. The copy is made under a staging name
        in the folder and then renamed over the name, so the folder holds either the earlier entry of
        that name or the complete copy, never a part. Returns the placed path through placed. */
    static juce::Result placeCopy (const juce::File& source, const juce::File& folder, juce::File& placed);

    /** Moves every entry of a folder into another one, replacing entries of the same name. */
    static juce::Result moveContents (const juce::File& from, const juce::File& into);

    /** Deletes a file, a link or a folder tree; true when nothing is left at the path. */
    static bool removeTree (const juce::File& path);

private:
    static juce::Result copyFolder (const juce::File& source, const juce::File& target);
    static juce::Result moveReplacing (const juce::File& from, const juce::File& to);
    static bool exists (const juce::File& path);
};
