#pragma once

#include <juce_core/juce_core.h>

/** Reads the query of an address into names and values. Every "name=value" or bare "name" between
    "&" counts, names are compared ignoring case and a repeated name keeps its last value. Escapes
    are decoded as the framework decodes them ("+" is a blank); a part whose escapes do not decode
    to valid UTF-8 is kept as it was written. */
class QueryParser
{
public:
    /** The parameters of the query of a whole address text; the anchor is not part of it. */
    static juce::StringPairArray parseUrl (const juce::String& urlText);

    /** The parameters of a query without its leading "?". */
    static juce::StringPairArray parseQuery (const juce::String& query);

    /** The address without its query and anchor. */
    static juce::String withoutQuery (const juce::String& urlText);

    static juce::String decode (const juce::String& component);
};
