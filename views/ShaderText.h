#pragma once

#include <juce_core/juce_core.h>

/** Turning the bytes of a shader file or of a compiler log into text without handing malformed
    UTF-8 to the framework's string functions, which overrun on it. */
namespace shaderText
{
/** The bytes as UTF-8 when they are well-formed; otherwise each byte as one Latin-1 character (a
    zero byte as U+FFFD), so that text in another encoding still shows and nothing is dropped. */
juce::String decode (const void* data, size_t numBytes);

/** The file's text; empty when it is missing or unreadable. */
juce::String readFile (const juce::File& file);
}
