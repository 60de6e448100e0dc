/*
 * Decides whether a host text is a literal loopback form. After lowercasing, the fixed localhost
 * and ::1 forms match directly, and anything else must split on dots into four decimal octets
 * whose first is exactly 127.
 */
#include "platform/LoopbackAddress.h"

namespace
{
constexpr int ipv4Parts = 4;
constexpr int maxOctet = 255;
constexpr int maxOctetDigits = 3;
constexpr const char* loopbackFirstOctet = "127";
}

bool LoopbackAddress::isLoopbackHost (const juce::String& host)
{
    const auto name = host.toLowerCase();
    return name == "localhost" || name == "::1" || name == "[::1]" || isLoopbackIPv4 (name);
}

bool LoopbackAddress::isLoopbackIPv4 (const juce::String& host)
{
    juce::StringArray parts;
    parts.addTokens (host, ".", {});

    if (parts.size() != ipv4Parts || parts[0] != loopbackFirstOctet)
        return false;

    for (const auto& part : parts)
        if (! isDecimalOctet (part))
            return false;

    return true;
}

bool LoopbackAddress::isDecimalOctet (const juce::String& part)
{
    // A leading zero reads as octal to some resolvers, so such a number is no literal we trust.
    if (part.isEmpty() || part.length() > maxOctetDigits || ! part.containsOnly ("0123456789")
        || (part.length() > 1 && part.startsWithChar ('0')))
        return false;

    // At most three digits, so the value is under 1000: "256" fails here while "255" passes.
    return part.getIntValue() <= maxOctet;
}
