#pragma once

#include <juce_core/juce_core.h>

namespace supdate
{
/** "1.0.103" as 1, 0, 103. Any character other than digits and ".", an empty piece or a number
    beyond 32 bits gives the empty list. */
juce::Array<int> parseVersion (const juce::String& text);

/** The numbers joined by "."; the empty list gives the empty text. */
juce::String versionToString (const juce::Array<int>& version);

/** Whether a comes after b in dotted-version order (missing components count as 0). */
bool isNewerThan (const juce::Array<int>& a, const juce::Array<int>& b);
}
