#pragma once

#include "catalogue/Address.h"
#include "catalogue/PaymentMethod.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The purchase of one asset as the store's order service returns it. Made by fromVar and held
    through shared pointers; read only. */
class Order
{
public:
    enum Status
    {
        pending = 0,
        pendingPayment = 1,
        completed = 2,
        cancelled = 3,
        /** A status text this program does not know, or none at all. Never treated as pending, so
            that the checkout cannot pay an order twice because the service's words changed. */
        unknown = 4
    };

    /** Empty when the value is not a JSON object. */
    static std::shared_ptr<Order> fromVar (const juce::var& json);

    /** Exact, case-sensitive; any other text is unknown. */
    static Status statusFromText (const juce::String& text);

    const juce::String& getId() const { return id; }
    Status getStatus() const { return status; }
    float getTotalAmount() const { return totalAmount; }
    std::shared_ptr<Address> getBillingAddress() const { return billingAddress; }
    const std::vector<PaymentMethod::Type>& getSupportedPaymentMethods() const { return supportedPaymentMethods; }
    std::shared_ptr<PaymentMethod> getPaymentMethod() const { return paymentMethod; }
    const juce::String& getSecret() const { return secret; }
    const juce::URL& getCompleteUrl() const { return completeUrl; }
    const juce::URL& getUpdateUrl() const { return updateUrl; }
    const juce::String& getAssetId() const { return assetId; }
    const juce::String& getAssetName() const { return assetName; }
    PaymentMethod::Type getPaymentMethodType() const { return paymentMethodType; }
    const juce::String& getTotalAmountCrypto() const { return totalAmountCrypto; }
    const juce::String& getPaymentAddress() const { return paymentAddress; }
    const juce::String& getCurrency() const { return currency; }
    /** ms since 1970 */
    juce::int64 getExpiresAt() const { return expiresAt; }

    bool isPending() const { return status == pending; }
    bool isPendingPayment() const { return status == pendingPayment; }
    bool isCompleted() const { return status == completed; }
    bool isCancelled() const { return status == cancelled; }
    bool isUnknownStatus() const { return status == unknown; }
    bool isFree() const { return totalAmount == 0.0f; }
    bool isCryptoPayment() const { return PaymentMethod::isCrypto (paymentMethodType); }

private:
    void parseAmounts (const juce::var& json);
    void parsePayment (const juce::var& json);
    void parseAsset (const juce::var& assets);

    juce::String id;
    Status status = pending;
    float totalAmount = 0.0f;
    std::shared_ptr<Address> billingAddress;
    std::vector<PaymentMethod::Type> supportedPaymentMethods;
    std::shared_ptr<PaymentMethod> paymentMethod;
    juce::String secret;
    juce::URL completeUrl;
    juce::URL updateUrl;
    juce::String assetId;
    juce::String assetName;
    PaymentMethod::Type paymentMethodType = PaymentMethod::creditCard;
    juce::String totalAmountCrypto;
    juce::String paymentAddress;
    juce::String currency;
    juce::int64 expiresAt = 0;
};
