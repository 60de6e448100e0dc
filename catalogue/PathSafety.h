#pragma once

#include <juce_core/juce_core.h>

/** One plain path component, safe to take from outside as a file or folder name: not empty, no
    separator of any system, no leading dot (so neither "." nor ".."), no control characters. */
bool isPlainPathComponent (const juce::String& name);

/** One part of an archive entry's name, which stays inside the folder it is unpacked into: like a
    plain component, except that it may start with a dot (".DS_Store", "._x") as long as it is
    neither "." nor "..". */
bool isSafeArchiveComponent (const juce::String& name);

/** Whether the path lies strictly inside the folder once both are resolved ("..", symbolic links),
    so that a deletion of the path can only reach what the folder holds. */
bool liesInside (const juce::File& path, const juce::File& folder);
