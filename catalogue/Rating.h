#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A user's rating of an asset with its review text. */
class Rating
{
public:
    static constexpr float noRating = -1.0f;

    /** A new rating read from one rating object of the store's JSON; never empty. */
    static std::shared_ptr<Rating> fromVar (const juce::var& json);

    /** One rating per element of a JSON array, in order; empty when the value is not an array. */
    static juce::Array<std::shared_ptr<Rating>> parseList (const juce::var& json);

    float rating = noRating;
    juce::String description;
    juce::String assetId;
    juce::String userFirstName;
    juce::int64 createdAt = 0;  ///< ms since 1970
};
