/*
 * Splits the query part of a URL into name and value pairs and percent-decodes each one. The pairs
 * are held in a case-insensitive StringPairArray.
 */
#include "service/QueryParser.h"

#include "platform/Utf8Text.h"

juce::StringPairArray QueryParser::parseUrl (const juce::String& urlText)
{
    // The fragment is cut off first, so a '?' after '#' does not start a query.
    const auto withoutAnchor = urlText.upToFirstOccurrenceOf ("#", false, false);
    const auto start = withoutAnchor.indexOfChar ('?');

    if (start < 0)
        return juce::StringPairArray (true);

    return parseQuery (withoutAnchor.substring (start + 1));
}

juce::StringPairArray QueryParser::parseQuery (const juce::String& query)
{
    juce::StringPairArray parameters (true);

    // Empty parts, as between "&&", are skipped. A part without '=' gets an empty value, and when
    // a name repeats, the last value wins.
    for (const auto& part : juce::StringArray::fromTokens (query, "&", {}))
    {
        if (part.isEmpty())
            continue;

        const auto equals = part.indexOfChar ('=');
        const auto name = decode (equals < 0 ? part : part.substring (0, equals));
        const auto value = equals < 0 ? juce::String() : decode (part.substring (equals + 1));
        parameters.set (name, value);
    }

    return parameters;
}

juce::String QueryParser::withoutQuery (const juce::String& urlText)
{
    return urlText.upToFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("?", false, false);
}

juce::String QueryParser::decode (const juce::String& component)
{
    // '+' becomes a space before percent decoding, so "%2B" still decodes to '+'.
    const auto spaced = component.replaceCharacter ('+', ' ');

    if (! spaced.containsChar ('%'))
        return spaced;

    juce::MemoryOutputStream bytes;
    const auto* raw = spaced.toRawUTF8();
    const auto length = spaced.getNumBytesAsUTF8();

    for (size_t i = 0; i < length; ++i)
    {
        // A '%' counts only when two hex digits follow it; "%zz", or a '%' too near the end, is
        // copied as it is.
        const auto high = i + 2 < length ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) raw[i + 1]) : -1;
        const auto low = i + 2 < length ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) raw[i + 2]) : -1;

        if (raw[i] == '%' && high >= 0 && low >= 0)
        {
            bytes.writeByte ((char) ((high << 4) + low));
            i += 2;
        }
        else
        {
            bytes.writeByte (raw[i]);
        }
    }

    const auto* decoded = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getDataSize();

    // When the decoded bytes are not well-formed UTF-8, as with a lone "%FF", the text comes back
    // with only '+' replaced.
    if (! Utf8Text::isWellFormed (decoded, (size_t) size))
        return spaced;

    return juce::String::fromUTF8 (decoded, size);
}
