/*
 * Turns parallel lists of header names and values into either one header text or calls on a
 * Request. Lists of different lengths produce nothing.
 */
#include "supdate/RequestOptions.h"

#include "service/Request.h"

namespace supdate
{
juce::String joinHeaders (const juce::StringArray& names, const juce::StringArray& values)
{
    if (names.size() != values.size())
        return {};

    juce::StringArray lines;

    // Names A and B with values 1 and 2 give "A: 1\r\nB: 2", with no line end after the last.
    for (int i = 0; i < names.size(); ++i)
        lines.add (names[i] + ": " + values[i]);

    return lines.joinIntoString ("\r\n");
}

juce::String joinHeaders (const RequestOptions& options)
{
    return joinHeaders (options.headerNames, options.headerValues);
}

void addHeaders (Request& request, const RequestOptions& options)
{
    if (options.headerNames.size() != options.headerValues.size())
        return;

    for (int i = 0; i < options.headerNames.size(); ++i)
        request.addHeader (options.headerNames[i], options.headerValues[i]);
}
}
