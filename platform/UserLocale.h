#pragma once

#include <juce_core/juce_core.h>

/** The user's language and region as codes ("en-GB"). The framework on Linux names them in words
    ("British English", "United Kingdom"), so they are read from the locale variables instead. */
class UserLocale
{
public:
    /** From LC_ALL, LC_MESSAGES and LANG, the first that is set. */
    static juce::String getLanguageTag();

    /** The ISO 639 language code, "-", and the ISO 3166 region code of the first non-empty locale
        name ("en_GB.UTF-8" gives "en-GB"); "en" and "US" stand in for what a name lacks, and "C",
        "POSIX" or no name give "en-US". */
    static juce::String languageTagFor (const juce::StringArray& localeNames);
};
