#pragma once

#include <juce_core/juce_core.h>

/** Where a file of ours that could not be read is kept for the user, so that the next save cannot
    overwrite what it held: beside it, as NAME.unreadable, or as NAME.unreadable-2, -3 and so on when
    copies set aside earlier hold those names. No such copy is ever replaced or deleted. */
class UnreadableFile
{
public:
    static constexpr const char* suffix = ".unreadable";

    /** The name of the file's copy of that number: NAME.unreadable for the first, then
        NAME.unreadable-2 and so on. */
    static juce::File getCopy (const juce::File& file, int number);

    /** Moves whatever lies at the file's path (a file, a link, a pipe) as it is to the first name of
        getCopy that is free: a link there is never followed, and a name that is taken, also while
        the move is under way, is never replaced. Returns where it went, or a File without a path
        when nothing could be moved. */
    static juce::File setAside (const juce::File& file);
};
