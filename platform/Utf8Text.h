#pragma once

#include <cstddef>

/** The one check that bytes from outside are text before the framework's string functions see
    them: they overrun on malformed UTF-8, and a zero byte would hide what follows it. */
class Utf8Text
{
public:
    /** Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
        U+10FFFF) without a zero byte. */
    static bool isWellFormed (const void* data, size_t numBytes);
};
