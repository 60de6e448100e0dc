/*
 * Decodes each UTF-8 sequence from its lead byte and rejects stray continuations, cut-off
 * sequences, overlong forms, surrogates, values past U+10FFFF and zero bytes. decode uses this
 * check to choose between the framework's UTF-8 reader and a byte-per-character fallback. readFile
 * passes it a whole file's bytes.
 */
#include "platform/Utf8Text.h"

#include <cstdint>

namespace
{
constexpr std::uint32_t highestCodePoint = 0x10ffff;
constexpr std::uint32_t surrogateFirst = 0xd800;
constexpr std::uint32_t surrogateLast = 0xdfff;
constexpr std::uint8_t continuationMask = 0xc0;
constexpr std::uint8_t continuationTag = 0x80;
constexpr int continuationBits = 6;
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

/** The length of the sequence a lead byte starts and the smallest code point it may carry. */
bool readLead (std::uint8_t lead, int& length, std::uint32_t& value, std::uint32_t& smallest)
{
    // A zero lead returns false, so any zero byte fails the check. 0x80..0xbf only continue a
    // sequence, and 0xf8 upward never starts one.
    if (lead < 0x80)      { length = 1; value = lead;        smallest = 0;       return lead != 0; }
    if (lead < 0xc0)      return false;
    if (lead < 0xe0)      { length = 2; value = lead & 0x1f; smallest = 0x80;    return true; }
    if (lead < 0xf0)      { length = 3; value = lead & 0x0f; smallest = 0x800;   return true; }
    if (lead < 0xf8)      { length = 4; value = lead & 0x07; smallest = 0x10000; return true; }
    return false;
}
}

bool Utf8Text::isWellFormed (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        int length = 0;
        std::uint32_t value = 0, smallest = 0;

        // The length test stops a sequence cut off by the end of the data from reading past
        // numBytes.
        if (! readLead (bytes[i], length, value, smallest) || numBytes - i < (size_t) length)
            return false;

        for (int k = 1; k < length; ++k)
        {
            const auto next = bytes[i + (size_t) k];

            if ((next & continuationMask) != continuationTag)
                return false;

            // E2 82 AC gives (0x2 << 12) | (0x2 << 6) | 0x2c = 0x20ac.
            value = (value << continuationBits) | (next & (std::uint8_t) ~continuationMask);
        }

        // C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so the overlong form is
        // refused.
        if (value < smallest || value > highestCodePoint || (value >= surrogateFirst && value <= surrogateLast))
            return false;

        i += (size_t) length;
    }

    return true;
}

juce::String Utf8Text::decode (const void* data, size_t numBytes)
{
    if (isWellFormed (data, numBytes))
        return juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);

    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::String text;
    // A byte from 0x80 up takes two UTF-8 bytes in the string, hence twice the input.
    text.preallocateBytes (numBytes * 2);

    for (size_t i = 0; i < numBytes; ++i)
        text += bytes[i] == 0 ? replacementCharacter : (juce::juce_wchar) bytes[i];

    return text;
}

juce::String Utf8Text::readFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return decode (bytes.getData(), bytes.getSize());
}
