/*
 * Redacts secrets in passes over a copy of the text: first the current access token wherever it
 * appears, then the word after "bearer", then the value after each sensitive key. Each pass finds
 * its word ignoring case, finds where the value starts and ends, splices in the replacement and
 * resumes after it, so every scan moves forward and ends.
 */
#include "service/SecretFilter.h"

#include "service/AccessToken.h"

#include <cstring>

namespace
{
constexpr const char* sensitiveKeys[] = { "password", "passwd", "token", "secret", "authorization" };
constexpr const char* bearerWord = "bearer";
constexpr const char* keyCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
constexpr const char* valueTerminators = "&,;\"'}] \t\r\n";
// A secret shorter than this is not searched for, so a short value cannot blank out ordinary text.
constexpr int shortestSecretToSearch = 4;
}

juce::String SecretFilter::redact (const juce::String& text)
{
    // "Bearer" first: the key rule alone would blank out only the word "Bearer" of an
    // "Authorization: Bearer ..." header.
    auto result = redactAfterWord (redactKnownValue (text, AccessToken::get()), bearerWord, false);

    for (const auto* key : sensitiveKeys)
        result = redactAfterWord (result, key, true);

    return result;
}

juce::String SecretFilter::redactKnownValue (const juce::String& text, const juce::String& secret)
{
    if (secret.length() < shortestSecretToSearch)
        return text;

    return text.replace (secret, replacement);
}

juce::String SecretFilter::redactAfterWord (const juce::String& text, const juce::String& word, bool needsSeparator)
{
    auto result = text;
    auto from = 0;

    for (;;)
    {
        const auto keyStart = result.indexOfIgnoreCase (from, word);

        if (keyStart < 0)
            return result;

        const auto valueStart = findValueStart (result, keyStart + word.length(), needsSeparator);
        // The next search starts after this match even when no value follows it.
        from = keyStart + word.length();

        if (valueStart < 0)
            continue;

        const auto valueEnd = findValueEnd (result, valueStart);

        // A value already replaced, such as a token blanked by the first pass and found again
        // under its key, is left as it is.
        if (valueEnd > valueStart && result.substring (valueStart, valueEnd) != replacement)
            result = result.replaceSection (valueStart, valueEnd - valueStart, replacement);

        // Resumes after the replacement, e.g. "password=abc&x" becomes "password=[redacted]&x" and
        // the search goes on from "&".
        from = valueStart + (int) std::strlen (replacement);
    }
}

int SecretFilter::findValueStart (const juce::String& text, int afterKey, bool needsSeparator)
{
    auto i = afterKey;
    const auto length = text.length();
    const auto skipQuotesAndBlanks = [&]
    {
        while (i < length && (text[i] == '"' || text[i] == '\'' || text[i] == ' '))
            ++i;
    };

    if (needsSeparator)
    {
        // The rest of a compound key ("access_token", "passwordHash") belongs to the key.
        while (i < length && juce::String (keyCharacters).containsChar (text[i]))
            ++i;

        skipQuotesAndBlanks();

        if (i >= length || (text[i] != '=' && text[i] != ':'))
            return -1;

        ++i;
    }
    else if (i >= length || text[i] != ' ')
    {
        return -1;
    }

    skipQuotesAndBlanks();
    return i < length ? i : -1;
}

int SecretFilter::findValueEnd (const juce::String& text, int start)
{
    auto i = start;

    // The value runs to the first terminator or to the end of the text.
    while (i < text.length() && ! juce::String (valueTerminators).containsChar (text[i]))
        ++i;

    return i;
}
