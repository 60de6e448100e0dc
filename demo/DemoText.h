#pragma once

#include <juce_core/juce_core.h>

/** Small text helpers shared by the demo store's pages, documents and replies. */
namespace demotext
{
/** The text with the five characters that mean something in HTML and XML escaped. */
inline juce::String escapeMarkup (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;")
               .replace ("\"", "&quot;").replace ("'", "&#39;");
}

/** Cents as a decimal amount with "." and two digits: 1999 gives 19.99. */
inline juce::String euroAmount (int cents)
{
    constexpr int centsPerEuro = 100;
    return juce::String (cents / centsPerEuro) + "." + juce::String (cents % centsPerEuro).paddedLeft ('0', 2);
}
}
