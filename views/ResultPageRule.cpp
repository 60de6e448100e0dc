/*
 * Holds the pages origin and the result keys, and builds from them both the engine's regular
 * expressions and a check of its own. getFilters joins the origin, any userinfo, a path holding
 * pathWord and the query up to a parameter name, writing one expression for each way of escaping
 * each key's characters. matches reads the address with WebAddress, compares its written origin,
 * checks the path and then the query's parameter names with isSpelling, which decodes percent
 * escapes and ignores ASCII case. An empty origin makes every filter empty and every address
 * unmatched.
 */
#include "views/ResultPageRule.h"

#include "service/WebAddress.h"

namespace
{
/** Characters that the engine's content-rule expressions give a meaning. */
constexpr const char* expressionCharacters = ".*+?^$()[]{}|\\";

/** After the origin: a path holding the word, then the query up to the key. */
constexpr const char* pathExpression = "/[^?#]*";
// The rest of the path, the "?", then any earlier parameters each ended by "&", so that the key
// starts a parameter name.
constexpr const char* queryExpression = "[^?#]*\\?([^#]*&)?";
/** After the key: its value, the next parameter, the anchor or the end. */
constexpr const char* afterKeyExpression = "([=&#].*)?$";

constexpr int hexBase = 16;

constexpr const char* secureWebScheme = "https";
constexpr const char* socketScheme = "ws";
constexpr const char* secureSocketScheme = "wss";

// Only A to Z are folded, so bytes outside ASCII letters must be equal as written.
unsigned char asciiLower (unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? (unsigned char) (c - 'A' + 'a') : c;
}

// Puts a backslash before each expression character: "a.b" becomes "a\.b".
juce::String escapeExpression (const juce::String& text)
{
    juce::String escaped;

    for (const auto c : text)
    {
        if (juce::CharPointer_ASCII (expressionCharacters).indexOf (c) >= 0)
            escaped << '\\';

        escaped << juce::String::charToString (c);
    }

    return escaped;
}

/** Any userinfo the address reader takes, with its "@". */
juce::String userInfoExpression()
{
    // The hyphen is taken out and put first in the bracket, where it stands for itself and not a
    // range.
    const auto characters = juce::String (WebAddress::userInfoCharacters).removeCharacters ("-");
    return "([-" + characters + "]*@)?";
}

// Digit 10 gives "[aA]", as an escape may use either case; digit 6 gives "6".
juce::String hexDigitExpression (int digit)
{
    const auto lower = juce::String::toHexString (digit);
    return lower == lower.toUpperCase() ? lower : "[" + lower + lower.toUpperCase() + "]";
}
}

ResultPageRule::ResultPageRule (const juce::URL& pagesBase, const juce::StringArray& resultKeys)
    : origin (WebAddress (pagesBase).getWrittenOrigin()),
      keys (resultKeys)
{
}

// "j" gives "[jJ]"; a character without case, such as "-", is only escaped if it is an expression
// character.
juce::String ResultPageRule::literalExpression (juce::juce_wchar c)
{
    const auto lower = juce::CharacterFunctions::toLowerCase (c);
    const auto upper = juce::CharacterFunctions::toUpperCase (c);
    return lower == upper ? escapeExpression (juce::String::charToString (c))
                          : "[" + juce::String::charToString (lower) + juce::String::charToString (upper) + "]";
}

juce::String ResultPageRule::escapedExpression (juce::juce_wchar c)
{
    const auto lower = (int) juce::CharacterFunctions::toLowerCase (c);
    const auto upper = (int) juce::CharacterFunctions::toUpperCase (c);
    // For "j", lower 106 and upper 74 give high digits "4" and "6", and 106 % 16 = 10 gives the
    // low digit, so "%[46][aA]", which accepts "%6A", "%6a", "%4A" and "%4a".
    const auto highs = juce::String::toHexString (upper / hexBase) + (lower == upper ? juce::String() : juce::String::toHexString (lower / hexBase));
    return "%" + (highs.length() > 1 ? "[" + highs + "]" : highs) + hexDigitExpression (lower % hexBase);
}

juce::StringArray ResultPageRule::getFilters() const
{
    if (origin.isEmpty())
        return {};

    const auto start = originExpression (getScheme()) + pathExpression + pathWord + queryExpression;
    juce::StringArray filters;

    // Each character of a key written as itself or escaped: one filter for each way, as the
    // engine's expressions have no alternatives.
    for (const auto& key : keys)
    {
        const auto length = key.length();

        // A key of n characters gives 2 to the power n filters: "jc" gives four.
        for (int escapedOnes = 0; escapedOnes < (1 << length); ++escapedOnes)
        {
            juce::String keyExpression;

            // Bit i set escapes character i: pattern 1 for "jc" gives "%[46][aA][cC]".
            for (int i = 0; i < length; ++i)
                keyExpression << ((escapedOnes >> i) & 1 ? escapedExpression (key[i]) : literalExpression (key[i]));

            filters.add (start + keyExpression + afterKeyExpression);
        }
    }

    return filters;
}

juce::String ResultPageRule::getScheme() const
{
    // The origin is written as scheme "://" host and port; the scheme is the text before the
    // separator.
    return origin.upToFirstOccurrenceOf ("://", false, false);
}

juce::String ResultPageRule::originExpression (const juce::String& scheme) const
{
    // Host and port are matched literally, with an optional userinfo between them and the scheme.
    const auto hostAndPort = origin.fromFirstOccurrenceOf ("://", false, false);
    return "^" + escapeExpression (scheme + "://") + userInfoExpression() + escapeExpression (hostAndPort);
}

// The engine writes every web address with a path, so the origin ends where it begins: a longer
// port or host never matches.
juce::String ResultPageRule::getOriginFilter() const
{
    return origin.isEmpty() ? juce::String() : originExpression (getScheme()) + "/";
}

juce::String ResultPageRule::getSocketFilter() const
{
    if (origin.isEmpty())
        return {};

    // An https origin gives wss, any other gives ws, keeping host and port.
    return originExpression (getScheme() == secureWebScheme ? secureSocketScheme : socketScheme) + "/";
}

bool ResultPageRule::matches (const juce::String& address) const
{
    const WebAddress read (address);

    // Only an address whose written origin equals the rule's exactly can match; an empty origin
    // matches nothing.
    if (origin.isEmpty() || read.getWrittenOrigin() != origin)
        return false;

    const auto& rest = read.getPathAndRest();
    const auto pathEnd = rest.indexOfAnyOf ("?#");

    // The path must start with "/", hold pathWord as written, and end at "?" rather than "#":
    // "/x/inapp?jc=1" passes, "/inapp#?jc" does not.
    if (! rest.startsWithChar ('/') || pathEnd < 0 || rest[pathEnd] != '?' || ! rest.substring (0, pathEnd).contains (pathWord))
        return false;

    // The query stops at the anchor; a parameter's name is the text before "=", so "a=1&%6Ac=2"
    // matches through "%6Ac".
    const auto query = rest.substring (pathEnd + 1).upToFirstOccurrenceOf ("#", false, false);

    for (const auto& parameter : juce::StringArray::fromTokens (query, "&", {}))
        for (const auto& key : keys)
            if (isSpelling (parameter.upToFirstOccurrenceOf ("=", false, false), key))
                return true;

    return false;
}

bool ResultPageRule::isSpelling (const juce::String& name, const juce::String& key)
{
    const auto written = name.toStdString();
    size_t p = 0;

    // Each key character consumes one written character, or three for a "%" escape, whose decoded
    // byte is compared ignoring ASCII case.
    for (const auto c : key)
    {
        if (p >= written.size())
            return false;

        auto character = (unsigned char) written[p++];

        if (character == '%')
        {
            const auto high = p < written.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) written[p]) : -1;
            const auto low = p + 1 < written.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) written[p + 1]) : -1;

            // A "%" without two hex digits after it, as in "%6", spells no key.
            if (high < 0 || low < 0)
                return false;

            character = (unsigned char) (high * hexBase + low);
            p += 2;
        }

        if (asciiLower (character) != asciiLower ((unsigned char) c))
            return false;
    }

    // The name must be used up by the key: "jcx" does not spell "jc".
    return p == written.size();
}
