#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Turns the raw bytes of a zip entry's name into text without letting invalid UTF-8 reach a JUCE
    string: a name flagged as UTF-8 must be valid UTF-8, any other name is code page 437, as the zip
    format defines. */
class ZipEntryName
{
public:
    /** The general-purpose flag that marks a UTF-8 name. */
    static constexpr int utf8Flag = 1 << 11;

    /** The name, or nothing for a name with a zero byte or a UTF-8 name that is not valid UTF-8. */
    static std::optional<juce::String> decode (const juce::uint8* bytes, size_t size, bool isUtf8);

private:
    static std::optional<juce::String> decodeUtf8 (const juce::uint8* bytes, size_t size);
    static juce::String decodeCodePage437 (const juce::uint8* bytes, size_t size);
    static juce::String fromCodePoints (juce::Array<juce::juce_wchar> codePoints);
};
