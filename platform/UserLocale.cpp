/*
 * Builds a language tag from the locale variables, read as LC_ALL, LC_MESSAGES, then LANG. A value
 * with a byte outside printable ASCII becomes "C". languageTagFor cuts the first non-empty name to
 * its language and territory, checks each for ASCII letters of the right length, and puts en and
 * US where a part fails.
 */
#include "platform/UserLocale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* fallbackLanguage = "en";
constexpr const char* fallbackRegion = "US";
constexpr const char* asciiLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int shortestLanguage = 2;
constexpr int longestLanguage = 3;
constexpr int regionLength = 2;
constexpr char firstPrintable = 0x20;
constexpr char lastPrintable = 0x7e;
// Stands for a variable that is set to something no locale is named.
constexpr const char* unusableName = "C";

const char* const localeVariables[] = { "LC_ALL", "LC_MESSAGES", "LANG" };

bool isLetters (const juce::String& text, int minimumLength, int maximumLength)
{
    return text.length() >= minimumLength && text.length() <= maximumLength && text.containsOnly (asciiLetters);
}

juce::String environmentValue (const char* name)
{
    const auto* value = std::getenv (name);

    if (value == nullptr)
        return {};

    const auto* end = value + std::strlen (value);
    // Signed or not, any byte from 0x80 up falls outside 0x20..0x7e, so such a value becomes "C":
    // still non-empty, it stops the search at this variable and yields en-US.
    const auto printable = std::all_of (value, end, [] (char c) { return c >= firstPrintable && c <= lastPrintable; });
    return juce::String (printable ? value : unusableName);
}
}

juce::String UserLocale::getLanguageTag()
{
    juce::StringArray names;

    for (const auto* variable : localeVariables)
        names.add (environmentValue (variable));

    return languageTagFor (names);
}

juce::String UserLocale::languageTagFor (const juce::StringArray& localeNames)
{
    juce::String name;

    for (const auto& candidate : localeNames)
    {
        // Unset and empty variables both pass to the next; with none set the name stays empty and
        // the tag is en-US.
        if (candidate.isNotEmpty())
        {
            name = candidate;
            break;
        }
    }

    // A locale name is language[_territory][.codeset][@modifier].
    const auto base = name.upToFirstOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (".", false, false);
    const auto language = base.upToFirstOccurrenceOf ("_", false, false);
    const auto region = base.fromFirstOccurrenceOf ("_", false, false);

    if (! isLetters (language, shortestLanguage, longestLanguage))
        return juce::String (fallbackLanguage) + "-" + fallbackRegion;

    // "de_AT.UTF-8@euro" cuts to "de_AT" and gives "de-AT". "fr" has no underscore, so the region
    // is empty and the tag is "fr-US". "POSIX" is five letters and gives "en-US".
    return language.toLowerCase() + "-" + (isLetters (region, regionLength, regionLength) ? region.toUpperCase() : fallbackRegion);
}
