#include "service/Version.h"

#include "tests/support/JuceGtest.h"

#include <gtest/gtest.h>

namespace
{
struct VersionCase
{
    const char* a;
    const char* b;
    int order;  // -1 a < b, 0 equal, 1 a > b
};

TEST (Version, ComparisonsPadMissingComponentsWithZero)
{
    const VersionCase cases[] = {
        { "", "", 0 },         { "", "0.0.0", 0 },     { "7.4", "7.4.0", 0 },   { "7.4", "7.4.0.0", 0 },
        { "6.9", "7", -1 },    { "7.10", "7.9", 1 },   { "7.4.1", "7.4", 1 },   { "1.0.103", "1.0.99", 1 },
        { "0.0.1", "", 1 },      { "7.0.0.1", "7", 1 },   { "10", "9.99", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.a) + " vs " + c.b);
        const auto a = parseVersion (c.a);
        const auto b = parseVersion (c.b);
        EXPECT_EQ (c.order < 0, versionLessThan (a, b));
        EXPECT_EQ (c.order <= 0, versionLessOrEqual (a, b));
        EXPECT_EQ (c.order > 0, versionGreaterThan (a, b));
        EXPECT_EQ (c.order == 0, versionEquals (a, b));
        EXPECT_EQ (c.order != 0, versionNotEquals (a, b));
    }
}

TEST (Version, ComponentsCompareAsSignedNumbers)
{
    EXPECT_TRUE (versionLessThan (Version { -1 }, Version { 0 }));
    EXPECT_TRUE (versionGreaterThan (Version { 0, 0, 1 }, Version { 0, 0, -1 }));
}

TEST (Version, ParsesAndPrintsDottedText)
{
    EXPECT_EQ ((Version { 7, 4, 1 }), parseVersion ("7.4.1"));
    EXPECT_EQ ("7.4.1", versionToString (parseVersion ("7.4.1")));
    EXPECT_TRUE (parseVersion ("").isEmpty());
}

// A component beyond the int range used to wrap to a negative number, written back as a text that
// the next start refused.
TEST (Version, ComponentsOutOfRangeGiveTheEmptyVersionAndEveryVersionReadsBackAsWritten)
{
    const std::pair<const char*, Version> cases[] = {
        { "2147483647", { 2147483647 } },
        { "1.02147483647", { 1, 2147483647 } },
        { "2147483648", {} },
        { "1.4294967297", {} },
        { "3.99999999999999999999999.1", {} },
    };

    for (const auto& [text, expected] : cases)
    {
        const auto version = parseVersion (text);
        EXPECT_EQ (expected, version) << text;
        EXPECT_EQ (version, parseVersion (versionToString (version))) << text;
    }
}
}
