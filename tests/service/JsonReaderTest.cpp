/*
 * Checks JsonReader::parse against juce::JSON on ordinary input, then pins down where it departs
 * from it: numbers too big for int64 become doubles instead of wrapping, escaped surrogate pairs
 * join while lone halves become replacement sequences, and malformed, empty-keyed, NUL-escaped or
 * over-deep input fails. The parsed helper is shared by every test and turns a failed parse into a
 * test failure that prints the input.
 */
#include "service/JsonReader.h"
#include "tests/support/JuceGtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// On failure the EXPECT records the input and the returned var is left default-constructed, so the
// calling test goes on and reports its own mismatch.
juce::var parsed (const juce::String& text)
{
    juce::var result;
    EXPECT_TRUE (JsonReader::parse (text, result).wasOk()) << text;
    return result;
}

// Ordinary replies read exactly as the framework reads them, quirks included.
TEST (JsonReader, OrdinaryRepliesReadAsTheFrameworkReadsThem)
{
    const char* const cases[] = {
        "{\"data\": [{\"id\": \"101\", \"price\": 1299, \"rating\": 4.5, \"tryable\": true, \"author\": null}]}",
        "[1, -2, 2147483647, -2147483647, 2147483648, 9223372036854775807, 0.25, -1.5e3, 1E2]",
        "{\"text\": \"a\\\"b\\\\c\\/d\\n\\t\\u00e9\\u20ac\", \"single\": 'quoted', \"x\": {}, \"y\": []}",
        "{\"dup\": 1, \"other\": 2, \"dup\": 3}",
        "[1, 2,]",
        "  \n",
        "{\"caf\xc3\xa9\": \"\xe2\x82\xac\"} trailing text",
    };

    for (const auto* text : cases)
    {
        // Decoding as UTF-8 matters for the case whose key and value hold raw multi-byte
        // sequences; both parsers then see the same juce::String.
        const auto source = juce::String::fromUTF8 (text);
        juce::var theirs;
        ASSERT_TRUE (juce::JSON::parse (source, theirs).wasOk()) << text;
        // Comparing the one-line serialised forms means the trailing comma, whitespace-only text,
        // single quotes, repeated key and trailing text must all come out exactly as the
        // framework's own parse does.
        EXPECT_EQ (juce::JSON::toString (theirs, true), juce::JSON::toString (parsed (source), true)) << text;
    }
}

TEST (JsonReader, NumbersNeverWrap)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // Each integer here is beyond int64 and must come back as a double of that value; an exponent
    // too large gives infinity with the sign kept, and one too small gives zero.
    const std::pair<const char*, double> doubles[] = {
        { "[9223372036854775808]", 9223372036854775808.0 },
        { "[12345678901234567890123]", 12345678901234567890123.0 },
        { "[-99999999999999999999]", -99999999999999999999.0 },
        { "[1e99999999999999999999]", infinity },
        { "[-1.5e400]", -infinity },
        { "[1e-99999999999999999999]", 0.0 },
    };

    for (const auto& [text, expected] : doubles)
    {
        const auto value = parsed (text)[0];
        EXPECT_TRUE (value.isDouble()) << text;
        EXPECT_EQ (expected, (double) value) << text;
    }

    // Range edges: 2147483647 still fits an int, -2147483648 is expected as an int64, and
    // 9223372036854775807 with either sign stays an exact int64.
    EXPECT_TRUE (parsed ("[2147483647]")[0].isInt());
    EXPECT_TRUE (parsed ("[-2147483648]")[0].isInt64());
    EXPECT_EQ (std::numeric_limits<juce::int64>::max(), (juce::int64) parsed ("[9223372036854775807]")[0]);
    EXPECT_EQ (-std::numeric_limits<juce::int64>::max(), (juce::int64) parsed ("[-9223372036854775807]")[0]);
}

TEST (JsonReader, EscapedSurrogatePairsJoinAndLoneOnesAreReplaced)
{
    // The escaped high and low surrogates combine into one four-byte UTF-8 character.
    EXPECT_EQ (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), parsed ("[\"\\ud83d\\ude00\"]")[0].toString());
    // A high surrogate followed by a plain letter, or a low one with no high before it, each
    // becomes one replacement sequence while the letter in between is kept.
    EXPECT_EQ (juce::String::fromUTF8 ("\xef\xbf\xbd" "a\xef\xbf\xbd"), parsed ("[\"\\ud83da\\ude00\"]")[0].toString());
    EXPECT_EQ (juce::String::fromUTF8 ("\xef\xbf\xbd" "A"), parsed ("[\"\\ud83d\\u0041\"]")[0].toString());
}

TEST (JsonReader, BrokenOrHostileRepliesFail)
{
    // One bracket more than maxDepth must be refused; the check after the loop shows maxDepth
    // itself is still accepted, so the limit is inclusive.
    const juce::String deep = juce::String::repeatedString ("[", JsonReader::maxDepth + 1);
    const juce::String cases[] = {
        "plain text", "{\"a\": }", "{\"a\" 1}", "[1 2]", "{\"\": 1}", "[\"open", "[1x]", "[-]", "[-x]",
        "[\"\\u12\"]", "[\"\\u0000\"]", "[tru]", "{", "[", deep,
    };

    for (const auto& text : cases)
    {
        juce::var result;
        // Only the first 40 characters are printed so the deep case does not flood the output.
        EXPECT_TRUE (JsonReader::parse (text, result).failed()) << text.substring (0, 40);
    }

    EXPECT_TRUE (parsed (juce::String::repeatedString ("[", JsonReader::maxDepth) + juce::String::repeatedString ("]", JsonReader::maxDepth)).isArray());
}
}
