#pragma once

#include <juce_core/juce_core.h>

/** Blanks out secrets in texts that leave the program as crash reports or analytics: the current
    access token wherever it appears, the value after a key naming a password, token, secret or
    authorization ("password=...", "\"refresh_token\":\"...\"", "Authorization: ..."), and the word
    after "Bearer". */
class SecretFilter
{
public:
    static constexpr const char* replacement = "[redacted]";

    static juce::String redact (const juce::String& text);

private:
    static juce::String redactKnownValue (const juce::String& text, const juce::String& secret);
    static juce::String redactAfterWord (const juce::String& text, const juce::String& word, bool needsSeparator);
    static int findValueStart (const juce::String& text, int afterKey, bool needsSeparator);
    static int findValueEnd (const juce::String& text, int start);
};
