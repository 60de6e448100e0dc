/*
 * Converts loosely typed JSON values into text, integers, booleans, timestamps and web addresses;
 * anything unreadable becomes an empty or zero value. The numeric readers clamp through saturate
 * instead of letting a cast overflow. readLeadingInt64 parses digits by hand, so an overlong
 * number stops at the int64 limits.
 */
#include "catalogue/CatalogueJson.h"

#include "service/ServiceConfig.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace cataloguejson
{
namespace
{
constexpr juce::int64 millisecondsPerSecond = 1000;
constexpr juce::uint64 decimalBase = 10;

template <typename IntType>
IntType saturate (double value)
{
    // NaN compares false with every bound, so it needs its own case; it reads as 0.
    if (std::isnan (value))
        return 0;

    // The bounds are compared as doubles. int64 max rounds up to 2^63, so a double equal to it
    // takes the max branch instead of an out-of-range cast.
    if (value <= (double) std::numeric_limits<IntType>::min())
        return std::numeric_limits<IntType>::min();

    if (value >= (double) std::numeric_limits<IntType>::max())
        return std::numeric_limits<IntType>::max();

    return (IntType) value;
}

bool isScalar (const juce::var& value)
{
    return value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}
}

const juce::NamedValueSet& fieldsOf (const juce::var& value)
{
    // The static empty set lets non-objects return a reference too.
    static const juce::NamedValueSet none;

    if (auto* object = value.getDynamicObject())
        return object->getProperties();

    return none;
}

juce::String readText (const juce::var& value)
{
    return isScalar (value) ? value.toString() : juce::String();
}

int readInt (const juce::var& value)
{
    // Doubles and int64 values are clamped to int, e.g. 3e10 gives 2147483647 rather than a
    // wrapped value.
    if (value.isDouble() || value.isInt64())
        return saturate<int> ((double) value);

    return isScalar (value) ? (int) value : 0;
}

juce::int64 readInt64 (const juce::var& value)
{
    if (value.isDouble())
        return saturate<juce::int64> ((double) value);

    return isScalar (value) ? (juce::int64) value : 0;
}

bool readBool (const juce::var& value)
{
    return isScalar (value) && (bool) value;
}

juce::int64 readMilliseconds (const juce::var& value)
{
    // The seconds are clamped to max/1000 before the multiply, so the product cannot overflow.
    constexpr auto limit = std::numeric_limits<juce::int64>::max() / millisecondsPerSecond;
    return juce::jlimit (-limit, limit, readInt64 (value)) * millisecondsPerSecond;
}

juce::int64 readLeadingInt64 (const juce::var& value)
{
    // The string must outlive the pointer that walks it: a numeric value's text is made on the fly.
    const auto whole = readText (value);
    auto text = whole.getCharPointer().findEndOfWhitespace();
    // Only one sign is taken. In "--5" the second sign stops the digits, giving 0.
    const auto negative = *text == '-';

    if (negative || *text == '+')
        ++text;

    // The magnitude stops one past the largest value, where both ends of the range are reached.
    constexpr auto ceiling = (juce::uint64) std::numeric_limits<juce::int64>::max() + 1;
    juce::uint64 magnitude = 0;

    while (juce::CharacterFunctions::isDigit (*text))
    {
        const auto digit = (juce::uint64) (*text - '0');
        // The magnitude sticks at the ceiling once the next digit would pass it. (ceiling - digit)
        // / 10 is the largest magnitude that can still take that digit; e.g. 922337203685477580
        // followed by 8 lands exactly on the ceiling.
        magnitude = magnitude > (ceiling - digit) / decimalBase ? ceiling : magnitude * decimalBase + digit;
        ++text;
    }

    if (negative)
        return magnitude == ceiling ? std::numeric_limits<juce::int64>::min() : -(juce::int64) magnitude;

    return (juce::int64) juce::jmin (magnitude, ceiling - 1);
}

int readLeadingInt (const juce::var& value)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               readLeadingInt64 (value));
}

juce::URL readWebUrl (const juce::var& value)
{
    const auto text = readText (value).trim();
    return ServiceConfig::isAcceptableServiceUrl (text) ? juce::URL (text) : juce::URL();
}

juce::String readWebAddress (const juce::var& value)
{
    const auto text = readText (value).trim();

    // The scheme is the text before the first colon, or the whole text when there is none; the
    // prefixes are compared in place, since most addresses pass.
    for (const auto* scheme : { "http", "https" })
    {
        const auto length = (int) std::strlen (scheme);

        if (text.startsWithIgnoreCase (scheme) && (text.length() == length || text[length] == ':'))
            return text;
    }

    return {};
}
}

juce::StringArray stringArrayFromVar (const juce::var& value)
{
    juce::StringArray result;

    // Elements that are not strings, numbers included, are skipped rather than converted.
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            if (element.isString())
                result.add (element.toString());

    return result;
}
