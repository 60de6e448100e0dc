/*
 * Builds an Order from the order service's JSON. fromVar reads each field through the
 * cataloguejson readers and leaves amounts, payment and asset to helpers that fill the private
 * fields.
 */
#include "catalogue/Order.h"

#include "catalogue/CatalogueJson.h"

std::shared_ptr<Order> Order::fromVar (const juce::var& json)
{
    if (json.getDynamicObject() == nullptr)
        return {};

    auto result = std::make_shared<Order>();
    result->id = cataloguejson::readText (json["id"]);
    // A missing or unexpected status text becomes unknown, not the field's pending default.
    result->status = statusFromText (cataloguejson::readText (json["status"]));
    result->parseAmounts (json);
    result->billingAddress = Address::fromVar (json["billing_address"]);
    result->parsePayment (json);
    result->secret = cataloguejson::readText (json["secret"]);
    result->completeUrl = cataloguejson::readWebUrl (json["links"]["complete"]);
    result->updateUrl = cataloguejson::readWebUrl (json["links"]["update"]);
    result->parseAsset (json["assets"]);

    // When the key is not recognised, typeFromKey leaves the field at its default, creditCard, so
    // an unknown key reads as a card payment.
    PaymentMethod::typeFromKey (cataloguejson::readText (json["payment_method_type"]), result->paymentMethodType);
    result->totalAmountCrypto = cataloguejson::readText (json["total_amount_crypto"]);
    result->paymentAddress = cataloguejson::readText (json["payment_address"]);
    result->currency = cataloguejson::readText (json["currency"]);
    result->expiresAt = cataloguejson::readMilliseconds (json["expires_at"]);
    return result;
}

// The comparisons are exact, so "Completed" or "PENDING" fall through to unknown.
Order::Status Order::statusFromText (const juce::String& text)
{
    if (text == "pending")
        return pending;

    if (text == "completed")
        return completed;

    if (text == "pending_payment")
        return pendingPayment;

    if (text == "cancelled")
        return cancelled;

    return unknown;
}

void Order::parseAmounts (const juce::var& json)
{
    // The service sends the amount as a number or as a decimal text; both read with "." whatever
    // the user's regional settings are.
    totalAmount = cataloguejson::readText (json["total_amount"]).getFloatValue();
}

void Order::parsePayment (const juce::var& json)
{
    if (const auto* methods = json["supported_payment_methods"].getArray())
    {
        for (const auto& element : *methods)
        {
            // This starting value is never stored: an unrecognised key makes typeFromKey return
            // false and the entry is skipped. The list therefore holds only recognised types, in
            // service order, duplicates included.
            auto type = PaymentMethod::creditCard;

            if (PaymentMethod::typeFromKey (cataloguejson::readText (element), type))
                supportedPaymentMethods.push_back (type);
        }
    }

    paymentMethod = PaymentMethod::fromVar (json["payment_method"]);
}

void Order::parseAsset (const juce::var& assets)
{
    const auto* list = assets.getArray();

    // An order naming no asset, or more than one, leaves assetId and assetName empty; only a
    // single-element list is read.
    if (list == nullptr || list->size() != 1)
        return;

    assetId = cataloguejson::readText (list->getReference (0)["id"]);
    assetName = cataloguejson::readText (list->getReference (0)["name"]);
}
