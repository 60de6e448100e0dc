#pragma once

#include <juce_core/juce_core.h>

/** Readers of the store's JSON values. A missing key reads as void; a value of another type than
    expected gets the framework's conversion, except where that conversion is undefined or
    meaningless, which reads as the initial value. */
namespace cataloguejson
{
/** The properties of an object, looked up by key without asking the value its type again on every
    read; an empty set for any other value, whose keys all read as void. */
const juce::NamedValueSet& fieldsOf (const juce::var& value);
/** The text of a number, bool or string; "" for void, objects and arrays. */
juce::String readText (const juce::var& value);
/** Saturates numbers out of range instead of wrapping. */
int readInt (const juce::var& value);
juce::int64 readInt64 (const juce::var& value);
bool readBool (const juce::var& value);
/** Seconds since 1970 as milliseconds, saturated at the ends of the range. */
juce::int64 readMilliseconds (const juce::var& value);
/** The leading decimal number of the value's text: blanks skipped, an optional sign, digits up to
    the first other character; 0 when there are none. Saturates at the ends of the range. */
juce::int64 readLeadingInt64 (const juce::var& value);
int readLeadingInt (const juce::var& value);
/** An address a page of the store may be shown from: https, or http to a loopback host; anything
    else (plain http elsewhere, a local file, another scheme) gives an empty URL. */
juce::URL readWebUrl (const juce::var& value);
/** The text of an http or https address; anything else gives "". Kept as text by models that hold
    many addresses and use few of them. */
juce::String readWebAddress (const juce::var& value);

/** Takes the value read from a reply only when it differs from the held one. A later catalogue
    reply mostly repeats the earlier one: the held value then stays where it is, and the reply's
    copy goes with the reply, instead of the held one being freed far away in the heap. */
template <typename Value>
void keepOrReplace (Value& held, Value read)
{
    if (held != read)
        held = std::move (read);
}
}

/** The elements of a JSON array that are strings, in order; empty when the value is no array. */
juce::StringArray stringArrayFromVar (const juce::var& value);
