#pragma once

#include <juce_core/juce_core.h>

/** Reads the store's JSON replies into the framework's var tree, as the framework's own parser
    would for ordinary replies, but with every number range-checked: an integer that does not fit
    64 bits becomes a double of its value instead of wrapping, an exponent out of range gives an
    infinity or zero, and a nesting deeper than maxDepth is refused instead of overflowing the
    stack. Surrogate pairs in escapes join into one character; a lone surrogate becomes U+FFFD.

    The text must be an object or an array; blank text reads as void, as the framework does. */
class JsonReader
{
public:
    static constexpr int maxDepth = 512;

    static juce::Result parse (const juce::String& text, juce::var& result);
};
