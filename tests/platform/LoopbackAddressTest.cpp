/*
 * Runs a table of host strings through LoopbackAddress::isLoopbackHost. Only dotted 127.x.x.x
 * addresses with four plain decimal parts, localhost in any letter case, and ::1 bare or bracketed
 * count. Longer names built on these, short, zero-padded, out-of-range, octal or port-suffixed
 * forms, other addresses, unbalanced brackets and the empty string do not.
 */
#include "platform/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace
{
TEST (LoopbackAddress, OnlyLiteralLoopbackAddressesAndLocalhostCount)
{
    struct Case
    {
        const char* host;
        bool loopback;
    };

    const Case cases[] = {
        { "127.0.0.1", true },
        { "127.255.3.40", true },
        { "127.0.0.0", true },
        { "localhost", true },
        { "LocalHost", true },
        { "::1", true },
        { "[::1]", true },
        { "127.0.0.1.example.net", false },
        { "127.example.net", false },
        { "127.0.0.1.", false },
        { "127.0.0", false },
        { "127.1", false },
        { "127.0.0.256", false },
        { "127.0.0.01", false },
        { "127.0.0.-1", false },
        { "127.0..1", false },
        { "127.0.0.1:80", false },
        { "0177.0.0.1", false },
        { "128.0.0.1", false },
        { "10.0.0.1", false },
        { "localhost.example.net", false },
        { "mylocalhost", false },
        { "[::2]", false },
        { "::", false },
        { "[::1", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LoopbackAddress::isLoopbackHost (c.host), c.loopback) << c.host;
}
}
