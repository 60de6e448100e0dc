/*
 * Converts a zip entry's raw name bytes to a JUCE string by first building an array of checked
 * code points and only then making the string from UTF-32. decode refuses any zero byte, then
 * chooses strict UTF-8 decoding or the code page 437 table according to the caller's flag. Only
 * the UTF-8 path can fail.
 */
#include "catalogue/ZipEntryName.h"

#include <cstring>

namespace
{
constexpr juce::uint8 firstNonAscii = 0x80;
constexpr juce::juce_wchar maxCodePoint = 0x10ffff;
constexpr juce::juce_wchar firstSurrogate = 0xd800;
constexpr juce::juce_wchar lastSurrogate = 0xdfff;
constexpr juce::uint8 continuationMask = 0xc0;
constexpr juce::uint8 continuationTag = 0x80;
constexpr int continuationBits = 6;

/** Characters of code page 437 for the bytes 0x80 to 0xff. */
constexpr juce::juce_wchar codePage437High[] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

struct LeadByte
{
    juce::uint8 mask;
    juce::uint8 tag;
    int continuations;
    juce::juce_wchar smallest;
};

/** The lead bytes of two-, three- and four-byte sequences, with the smallest code point each may
    carry so that overlong forms are refused. */
constexpr LeadByte leadBytes[] = {
    { 0xe0, 0xc0, 1, 0x80 },
    { 0xf0, 0xe0, 2, 0x800 },
    { 0xf8, 0xf0, 3, 0x10000 },
};
}

std::optional<juce::String> ZipEntryName::decode (const juce::uint8* bytes, size_t size, bool isUtf8)
{
    // A zero byte would end the text early and hide what follows it from the name checks.
    if (std::memchr (bytes, 0, size) != nullptr)
        return std::nullopt;

    return isUtf8 ? decodeUtf8 (bytes, size) : std::optional<juce::String> (decodeCodePage437 (bytes, size));
}

std::optional<juce::String> ZipEntryName::decodeUtf8 (const juce::uint8* bytes, size_t size)
{
    juce::Array<juce::juce_wchar> codePoints;

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i++];

        if (lead < firstNonAscii)
        {
            codePoints.add (lead);
            continue;
        }

        const LeadByte* form = nullptr;

        for (const auto& candidate : leadBytes)
            if ((lead & candidate.mask) == candidate.tag)
                form = &candidate;

        // The three tags don't overlap under their masks, so at most one form matches; a stray
        // continuation byte (0x80 to 0xbf) or any byte from 0xf8 up matches none. The size check
        // keeps the continuation reads inside the buffer.
        if (form == nullptr || size - i < (size_t) form->continuations)
            return std::nullopt;

        // For 0xc3 0xa9 this keeps 0x03 from the lead, and the loop below shifts in 0x29 from the
        // continuation, giving 0xe9.
        auto codePoint = (juce::juce_wchar) (lead & (juce::uint8) ~form->mask);

        for (int n = 0; n < form->continuations; ++n)
        {
            const auto next = bytes[i++];

            if ((next & continuationMask) != continuationTag)
                return std::nullopt;

            codePoint = (codePoint << continuationBits) | (juce::juce_wchar) (next & ~continuationMask);
        }

        // Refuses overlong forms (0xc0 0x80 would give 0, below the 0x80 minimum), values above
        // the Unicode range, and surrogates (0xed 0xa0 0x80 gives 0xd800).
        if (codePoint < form->smallest || codePoint > maxCodePoint
            || (codePoint >= firstSurrogate && codePoint <= lastSurrogate))
            return std::nullopt;

        codePoints.add (codePoint);
    }

    return fromCodePoints (codePoints);
}

juce::String ZipEntryName::decodeCodePage437 (const juce::uint8* bytes, size_t size)
{
    juce::Array<juce::juce_wchar> codePoints;

    for (size_t i = 0; i < size; ++i)
        codePoints.add (bytes[i] < firstNonAscii ? (juce::juce_wchar) bytes[i] : codePage437High[bytes[i] - firstNonAscii]);

    return fromCodePoints (codePoints);
}

juce::String ZipEntryName::fromCodePoints (juce::Array<juce::juce_wchar> codePoints)
{
    // The array is taken by value, so adding the terminator leaves the caller's array untouched;
    // the UTF-32 pointer reads up to that zero.
    codePoints.add (0);
    return juce::String (juce::CharPointer_UTF32 (codePoints.getRawDataPointer()));
}
