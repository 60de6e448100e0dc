#pragma once

#include <juce_core/juce_core.h>

/** The one rule for which hosts are this machine's own, where plain http may go: nothing sent
    there leaves the machine. Only literal forms count; a name that merely begins like one
    ("127.0.0.1.example.net") is resolved by the network and may point anywhere. */
class LoopbackAddress
{
public:
    /** "localhost" (any case), "::1" with or without brackets, or an IPv4 literal of 127.0.0.0/8
        written as four decimal numbers of 0 to 255 without leading zeros. */
    static bool isLoopbackHost (const juce::String& host);

private:
    static bool isLoopbackIPv4 (const juce::String& host);
    static bool isDecimalOctet (const juce::String& part);
};
