#pragma once

#include <juce_core/juce_core.h>

/** The process-wide access token, empty when nobody is signed in. Written by the signed-in user,
    read by the request builders on any thread. */
class AccessToken
{
public:
    static juce::String get();
    static void set (const juce::String& token);
    static bool isEmpty() { return get().isEmpty(); }
};
