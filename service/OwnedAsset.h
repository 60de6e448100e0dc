#pragma once

#include <juce_core/juce_core.h>

/** One asset the signed-in user owns, as the store's service lists it. Two records are the same
    asset when their ids are equal. */
struct OwnedAsset
{
    juce::String id;
    juce::String name;
};
