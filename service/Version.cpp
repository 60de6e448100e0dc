#include "service/Version.h"

#include <limits>

namespace
{
constexpr juce::int64 decimalBase = 10;

/** The digits as a number; false when it would not fit an int. An empty text reads as 0. */
bool readComponent (const juce::String& digits, int& value)
{
    juce::int64 number = 0;

    for (const auto c : digits)
    {
        number = number * decimalBase + (c - '0');

        if (number > std::numeric_limits<int>::max())
            return false;
    }

    value = (int) number;
    return true;
}

/** Negative when a < b, positive when a > b, 0 when equal, comparing padded components in order. */
int compareVersions (const Version& a, const Version& b)
{
    const auto length = juce::jmax (a.size(), b.size());

    for (int i = 0; i < length; ++i)
    {
        const auto x = i < a.size() ? a.getUnchecked (i) : 0;
        const auto y = i < b.size() ? b.getUnchecked (i) : 0;

        if (x != y)
            return x < y ? -1 : 1;
    }

    return 0;
}
}

bool versionLessThan (const Version& a, const Version& b) { return compareVersions (a, b) < 0; }
bool versionLessOrEqual (const Version& a, const Version& b) { return compareVersions (a, b) <= 0; }
bool versionGreaterThan (const Version& a, const Version& b) { return compareVersions (a, b) > 0; }
bool versionEquals (const Version& a, const Version& b) { return compareVersions (a, b) == 0; }
bool versionNotEquals (const Version& a, const Version& b) { return compareVersions (a, b) != 0; }

Version parseVersion (const juce::String& text)
{
    Version version;

    if (! text.containsOnly ("0123456789."))
        return version;

    for (const auto& part : juce::StringArray::fromTokens (text, ".", {}))
    {
        // A component out of range would be written back as a text that no longer reads.
        int component = 0;

        if (! readComponent (part, component))
            return {};

        version.add (component);
    }

    return version;
}

juce::String versionToString (const Version& version, int count)
{
    constexpr int allComponents = -1;

    if (version.isEmpty() || (count <= 0 && count != allComponents))
        return {};

    const auto length = count == allComponents ? version.size() : count;
    juce::StringArray parts;

    for (int i = 0; i < length; ++i)
        parts.add (juce::String (i < version.size() ? version.getUnchecked (i) : 0));

    return parts.joinIntoString (".");
}
