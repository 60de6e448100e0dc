#pragma once

#include <juce_core/juce_core.h>

/** Versions are dotted lists of integers; a missing component counts as 0. */
using Version = juce::Array<int>;

bool versionLessThan (const Version& a, const Version& b);
bool versionLessOrEqual (const Version& a, const Version& b);
bool versionGreaterThan (const Version& a, const Version& b);
bool versionEquals (const Version& a, const Version& b);
bool versionNotEquals (const Version& a, const Version& b);

/** "7.4.1" as 7, 4, 1; components that are not numbers read as 0. */
Version parseVersion (const juce::String& text);

/** The components joined by ".". */
juce::String versionToString (const Version& version);
