#pragma once

#include <juce_core/juce_core.h>

/** The one description of the result pages with which the in-app pages end a flow. Both the web
    engine's content rules (getFilters) and the view's own check (matches) are made from it, so that
    every address is either held by the engine and taken by the view, or loaded and no result.

    A result page is an address on the pages origin (scheme, host and port; with or without
    userinfo) whose path holds the word "inapp" as written, and whose query has a parameter named
    jc or je, in any case and with any of its letters escaped ("%6Ac"): a name that decodes to one
    of them. Addresses are compared as the engine writes them before it matches its rules: scheme
    and host in lower case, no default port, escapes kept as written. */
class ResultPageRule
{
public:
    /** The rule for the pages origin of the base address and the result keys (letters); it matches
        nothing when the base is no web address. */
    ResultPageRule (const juce::URL& pagesBase, const juce::StringArray& resultKeys);

    /** The engine's URL filters: regular expressions, matched case-sensitively against the whole
        address as the engine writes it; empty when the rule matches nothing. */
    juce::StringArray getFilters() const;

    /** The engine's URL filter of every address on the pages origin, as the engine writes it;
        empty when the base is no web address. */
    juce::String getOriginFilter() const;

    /** The same of every web socket address on the pages origin's host and port: ws for an http
        origin, wss for an https one, whose default ports are the same. */
    juce::String getSocketFilter() const;

    /** Whether the address is a result page. */
    bool matches (const juce::String& address) const;

    /** The word the path of a result page holds. */
    static constexpr const char* pathWord = "inapp";

private:
    /** The start of an address on the pages origin's host and port with the scheme given,
        userinfo and all, up to its path. */
    juce::String originExpression (const juce::String& scheme) const;
    juce::String getScheme() const;

    /** One way of writing a character of a key: as itself in either case, or escaped. */
    static juce::String literalExpression (juce::juce_wchar c);
    static juce::String escapedExpression (juce::juce_wchar c);
    static bool isSpelling (const juce::String& name, const juce::String& key);

    juce::String origin;
    juce::StringArray keys;
};
