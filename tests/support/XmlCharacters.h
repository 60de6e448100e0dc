#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace zentrova::test
{
/** Every code point of the Basic Multilingual Plane but U+0000 (which no text can hold), the
    surrogates among them as lone characters, in texts of chunkLength characters each; then one
    text of characters beyond the plane. */
inline std::vector<juce::String> everyCharacterInChunks (int chunkLength = 4096)
{
    constexpr juce::juce_wchar lastOfPlane = 0xffff;
    std::vector<juce::String> chunks;
    juce::String chunk;
    int length = 0;

    for (juce::juce_wchar c = 1; c <= lastOfPlane; ++c)
    {
        chunk += c;

        if (++length == chunkLength || c == lastOfPlane)
        {
            chunks.push_back (std::exchange (chunk, {}));
            length = 0;
        }
    }

    for (const juce::juce_wchar c : { 0x10000, 0x1f600, 0x10fffd, 0x10ffff })
        chunk += c;

    chunks.push_back (chunk);
    return chunks;
}

/** The text as an XML 1.0 document can carry it: each character outside the grammar's Char rule
    (#x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF]) becomes U+FFFD. */
inline juce::String asXmlCarriesIt (const juce::String& text)
{
    juce::String result;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto allowed = c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
                             || (c >= 0x10000 && c <= 0x10ffff);
        result += allowed ? c : (juce::juce_wchar) 0xfffd;
    }

    return result;
}
}
