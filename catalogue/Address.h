#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The billing address of an order, as the store's order service sends it. */
class Address
{
public:
    /** Empty unless the value is a JSON object; absent keys read as "". */
    static std::shared_ptr<Address> fromVar (const juce::var& json);

    const juce::String& getLine1() const { return line1; }
    const juce::String& getLine2() const { return line2; }
    const juce::String& getCity() const { return city; }
    const juce::String& getPostalCode() const { return postalCode; }
    const juce::String& getRegion() const { return region; }
    const juce::String& getCountryCode() const { return countryCode; }

private:
    juce::String line1;
    juce::String line2;
    juce::String city;
    juce::String postalCode;
    juce::String region;
    juce::String countryCode;
};
