#pragma once

#include <juce_core/juce_core.h>

class Request;

namespace supdate
{
/** Extra request headers, one per index of the two lists. */
struct RequestOptions
{
    juce::StringArray headerNames;
    juce::StringArray headerValues;
};

/** "name: value" lines joined by "\r\n"; empty when the lists differ in length. */
juce::String joinHeaders (const juce::StringArray& names, const juce::StringArray& values);

juce::String joinHeaders (const RequestOptions& options);

/** Adds the headers to the request; none when the lists differ in length. */
void addHeaders (Request& request, const RequestOptions& options);
}
