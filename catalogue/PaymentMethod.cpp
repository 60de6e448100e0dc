/*
 * Reads a stored card from the order JSON and maps the service's payment keys onto Type through a
 * fixed table built once, on first use. fromVar fills id and the default flag, and parseCard fills
 * the card fields only when a card object is present.
 */
#include "catalogue/PaymentMethod.h"

#include "catalogue/CatalogueJson.h"

#include <map>

namespace
{
const std::map<juce::String, PaymentMethod::Type>& typesByKey()
{
    // map::find compares keys exactly and case-sensitively, so "Bitcoin" is not found.
    static const std::map<juce::String, PaymentMethod::Type> types {
        { "credit_card", PaymentMethod::creditCard },
        { "bitcoin", PaymentMethod::bitcoin },
        { "ethereum", PaymentMethod::ethereum },
        { "usd_coin", PaymentMethod::usdCoin },
        { "lite_coin", PaymentMethod::liteCoin },
        { "dai", PaymentMethod::dai },
        { "bitcoin_cash", PaymentMethod::bitcoinCash },
    };
    return types;
}
}

std::shared_ptr<PaymentMethod> PaymentMethod::fromVar (const juce::var& json)
{
    if (json.getDynamicObject() == nullptr)
        return {};

    auto result = std::make_shared<PaymentMethod>();
    result->id = cataloguejson::readText (json["id"]);
    result->defaultMethod = cataloguejson::readBool (json["default"]);
    result->parseCard (json["card"]);
    return result;
}

void PaymentMethod::parseCard (const juce::var& card)
{
    // Without a card object, brand and last4 stay empty and both expiry fields stay 0.
    if (card.getDynamicObject() == nullptr)
        return;

    brand = cataloguejson::readText (card["brand"]);
    expMonth = cataloguejson::readLeadingInt (card["exp_month"]);
    expYear = cataloguejson::readLeadingInt (card["exp_year"]);
    last4 = cataloguejson::readText (card["last4"]);
}

bool PaymentMethod::typeFromKey (const juce::String& key, Type& type)
{
    const auto& types = typesByKey();
    const auto found = types.find (key);

    if (found == types.end())
        return false;

    type = found->second;
    return true;
}

bool PaymentMethod::isCrypto (Type type)
{
    // Relies on the crypto types running from bitcoin to bitcoinCash without a gap; a type
    // numbered outside that range reads as not crypto.
    return type >= bitcoin && type <= bitcoinCash;
}
