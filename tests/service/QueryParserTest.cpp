/*
 * Checks that QueryParser::parseUrl turns an address's query into a StringPairArray that ignores
 * case, and that withoutQuery strips both the query and the fragment. describe flattens a result
 * into name=value pairs in stored order, so each case pins order, duplicates and decoding in one
 * string.
 */
#include "service/QueryParser.h"
#include "tests/support/JuceGtest.h"

#include <gtest/gtest.h>

namespace
{
// Keys and values are taken at the same index, so each pair stays matched; an empty result gives
// an empty string.
juce::String describe (const juce::StringPairArray& parameters)
{
    juce::StringArray entries;
    for (int i = 0; i < parameters.size(); ++i)
        entries.add (parameters.getAllKeys()[i] + "=" + parameters.getAllValues()[i]);
    return entries.joinIntoString ("|");
}

TEST (QueryParserTest, ReadsEveryParameterOfAnAddress)
{
    struct Case
    {
        const char* url;
        const char* parameters;  ///< name=value pairs in order, joined by "|"
    };

    // A name without = gets an empty value; a repeated name in any case keeps its first spelling
    // and place but takes the last value; + and %XX decode in names and values; empty segments and
    // the fragment are dropped; malformed escapes stay as written; only the first ? starts the
    // query.
    const Case cases[] = {
        { "https://pages.example/inapp?jc&token=abc", "jc=|token=abc" },
        { "https://pages.example/inapp?JC=1", "JC=1" },
        { "https://pages.example/inapp?a=1&A=2&b=3&a=4", "a=4|b=3" },
        { "https://pages.example/inapp?empty=&also&=orphan", "empty=|also=|=orphan" },
        { "https://pages.example/inapp?msg=two+words%20%26%3D%C3%A9&%6Be%79=v", "msg=two words &=\xc3\xa9|key=v" },
        { "https://pages.example/inapp?a=1&&b=2#je=anchor", "a=1|b=2" },
        { "https://pages.example/inapp?bad=%ff%fe&cut=%4&tail=%", "bad=%ff%fe|cut=%4|tail=%" },
        { "https://pages.example/inapp?url=https://x.example/?q=1", "url=https://x.example/?q=1" },
        { "https://pages.example/inapp", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (QueryParser::parseUrl (juce::String::fromUTF8 (c.url))), juce::String::fromUTF8 (c.parameters)) << c.url;
}

TEST (QueryParserTest, NamesAreFoundIgnoringCase)
{
    // Names are stored as sent (JC, Je) but found when looked up in lower case.
    const auto parameters = QueryParser::parseUrl ("https://pages.example/inapp?JC=1&Je=user_cancelled");
    EXPECT_TRUE (parameters.containsKey ("jc"));
    EXPECT_EQ (parameters.getValue ("je", {}), "user_cancelled");
    EXPECT_EQ (QueryParser::withoutQuery ("https://pages.example/a/inapp?x=1#y"), "https://pages.example/a/inapp");
}
}
