/*
 * Formats a price in cents as a euro amount, or FREE for zero and negative values.
 */
#include "catalogue/PriceText.h"

namespace
{
constexpr int centsPerEuro = 100;
constexpr int centDigits = 2;
constexpr juce::juce_wchar euroSign = 0x20ac;
}

juce::String formatPrice (int cents)
{
    if (cents <= 0)
        return "FREE";

    // Example: 1205 cents gives € 12.05, with the remainder padded to two digits.
    return juce::String::charToString (euroSign) + " " + juce::String (cents / centsPerEuro) + "."
           + juce::String (cents % centsPerEuro).paddedLeft ('0', centDigits);
}
