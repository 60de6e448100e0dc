#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The one check that bytes from outside are text before the framework's string functions see
    them: they overrun on malformed UTF-8, and a zero byte would hide what follows it. */
class Utf8Text
{
public:
    /** Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
        U+10FFFF) without a zero byte. */
    static bool isWellFormed (const void* data, size_t numBytes);

    /** The bytes as UTF-8 when they are well-formed; otherwise each byte as one Latin-1 character
        (a zero byte as U+FFFD), so that text in another encoding still shows and nothing is dropped. */
    static juce::String decode (const void* data, size_t numBytes);

    /** The file's text, decoded as above; empty when it is missing or unreadable. */
    static juce::String readFile (const juce::File& file);
};
