#pragma once

#include <juce_core/juce_core.h>

/** "FREE" for no price, else the euro sign, a blank and the amount with two decimals. */
juce::String formatPrice (int cents);
