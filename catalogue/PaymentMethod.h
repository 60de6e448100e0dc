#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A stored card of the user, as an order names it, and the ways the store accepts payment. */
class PaymentMethod
{
public:
    /** The ways to pay, with the key texts of the store's service. */
    enum Type
    {
        creditCard = 0,
        bitcoin = 1,
        ethereum = 2,
        usdCoin = 3,
        liteCoin = 4,
        dai = 5,
        bitcoinCash = 6
    };

    /** Empty unless the value is a JSON object. */
    static std::shared_ptr<PaymentMethod> fromVar (const juce::var& json);

    /** The type whose key equals the text exactly; false leaves the type untouched. */
    static bool typeFromKey (const juce::String& key, Type& type);
    /** Every type but the card is a crypto-currency. */
    static bool isCrypto (Type type);

    const juce::String& getId() const { return id; }
    bool isDefault() const { return defaultMethod; }
    const juce::String& getBrand() const { return brand; }
    int getExpMonth() const { return expMonth; }
    int getExpYear() const { return expYear; }
    const juce::String& getLast4() const { return last4; }

private:
    void parseCard (const juce::var& card);

    juce::String id;
    bool defaultMethod = false;
    juce::String brand;
    int expMonth = 0;
    int expYear = 0;
    juce::String last4;
};
