#pragma once

#include <juce_core/juce_core.h>

/** Versions are dotted lists of integers; a missing component counts as 0. */
using Version = juce::Array<int>;

bool versionLessThan (const Version& a, const Version& b);
bool versionLessOrEqual (const Version& a, const Version& b);
bool versionGreaterThan (const Version& a, const Version& b);
bool versionEquals (const Version& a, const Version& b);
bool versionNotEquals (const Version& a, const Version& b);

/** "7.4.1" as 7, 4, 1; an empty part ("1..2", "1.2.") reads as 0. A text with any character other
    than digits and "." (such as "1.2.3-beta"), or a component above the int range, gives the empty
    version. */
Version parseVersion (const juce::String& text);

/** The components joined by "."; with a count above 0 exactly that many, missing ones written as 0.
    An empty version, a count of 0 or one below -1 give "". */
juce::String versionToString (const Version& version, int count = -1);
