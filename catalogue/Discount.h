#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A price reduction on one asset, attached to the signed-in user's profile. */
class Discount
{
public:
    enum Type
    {
        fixed = 0,
        percentage = 1
    };

    /** Empty unless the value is an object whose "type" is exactly "fixed" or "percentage". */
    static std::shared_ptr<Discount> fromVar (const juce::var& json);

    /** The discounts of a JSON array that parse, in array order; none when the value is no array. */
    static juce::Array<std::shared_ptr<Discount>> listFromVar (const juce::var& json);

    Type getType() const { return type; }
    int getValue() const { return value; }
    const juce::String& getAssetId() const { return assetId; }

private:
    Type type = fixed;
    int value = 0;
    juce::String assetId;
};
