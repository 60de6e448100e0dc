/*
 * Parses dotted numeric version texts into lists of integers and compares them through the
 * program's shared version helpers. Any character other than digits and dots makes the whole text
 * no version. So does an empty piece or a piece beyond the int range.
 */
#include "supdate/VersionText.h"

#include "service/Version.h"

#include <limits>

namespace supdate
{
namespace
{
constexpr const char* versionCharacters = "0123456789.";

/** The piece as a 32-bit number; false for an empty piece or one beyond the range. */
bool readComponent (const juce::String& piece, int& value)
{
    if (piece.isEmpty())
        return false;

    juce::int64 number = 0;

    for (auto c : piece)
    {
        // Only digits get here. Checking after each digit keeps the 64-bit value small, so
        // "2147483648" is refused at its last digit.
        number = number * 10 + (c - '0');

        if (number > std::numeric_limits<int>::max())
            return false;
    }

    value = (int) number;
    return true;
}
}

juce::Array<int> parseVersion (const juce::String& text)
{
    if (text.isEmpty() || ! text.containsOnly (versionCharacters))
        return {};

    juce::StringArray pieces;
    pieces.addTokens (text, ".", {});

    juce::Array<int> version;

    for (const auto& piece : pieces)
    {
        int value = 0;

        if (! readComponent (piece, value))
            return {};

        version.add (value);
    }

    return version;
}

juce::String versionToString (const juce::Array<int>& version)
{
    return ::versionToString (version);
}

bool isNewerThan (const juce::Array<int>& a, const juce::Array<int>& b)
{
    // a is newer exactly when versionLessThan ranks b below a.
    return versionLessThan (b, a);
}
}
