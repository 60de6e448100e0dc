/*
 * Turns raw shader bytes into text. Well-formed UTF-8 is decoded as such; any other bytes become
 * one character each, and readFile applies this to a whole file.
 */
#include "views/ShaderText.h"

#include "platform/Utf8Text.h"

namespace shaderText
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;
}

juce::String decode (const void* data, size_t numBytes)
{
    // The check comes first, so fromUTF8 only ever sees well-formed input.
    if (Utf8Text::isWellFormed (data, numBytes))
        return juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);

    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::String text;
    // The space is reserved for two bytes per character ahead of the loop.
    text.preallocateBytes (numBytes * 2);

    for (size_t i = 0; i < numBytes; ++i)
        text += bytes[i] == 0 ? replacementCharacter : (juce::juce_wchar) bytes[i];

    return text;
}

juce::String readFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // A missing file and a failed read both give an empty string.
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return decode (bytes.getData(), bytes.getSize());
}
}
