#pragma once

#include "demo/DemoAsset.h"

#include <map>
#include <mutex>
#include <optional>

/** The demo store's orders. An order belongs to one account and one asset; it goes pending →
    pending_payment (card payment asked for) → completed (paid on the card page) or cancelled.
    Nothing is ever charged. The orders can be saved and restored. Any thread may call. */
class DemoOrders
{
public:
    enum class Status
    {
        pending,
        pendingPayment,
        completed,
        cancelled
    };

    struct Order
    {
        juce::String id, email, assetId, assetName, secret;
        int totalCents = 0;
        Status status = Status::pending;
        juce::int64 createdAt = 0;
    };

    /** A new order of the account for the asset; a free asset's order is completed at once. None
        when the store has no order number left to give. */
    std::optional<Order> create (const juce::String& email, const DemoAsset& asset);
    /** The account's order; none for another account's or an unknown id. */
    std::optional<Order> find (const juce::String& id, const juce::String& email) const;
    /** Card payment asked for: a pending order waits for the card page. */
    std::optional<Order> requestPayment (const juce::String& id, const juce::String& email);
    std::optional<Order> cancel (const juce::String& id, const juce::String& email);
    /** The order that the card page with this secret shows; none when the secret does not match. */
    std::optional<Order> findBySecret (const juce::String& id, const juce::String& secret) const;
    /** The card page's Pay: an order waiting for payment becomes completed. */
    std::optional<Order> completeBySecret (const juce::String& id, const juce::String& secret);

    /** The order as the order endpoints reply with it; links point at the card page on the pages
        origin. */
    static juce::var toVar (const Order& order, const juce::String& pagesOrigin);
    static juce::String statusText (Status status);

    /** What a restart keeps: every order and the next order's number. */
    struct State
    {
        std::map<juce::String, Order> orders;
        int nextId = 0;
    };

    /** The orders as readState reads them back. */
    juce::var saveState() const;
    /** The saved orders; none when the value is not what saveState writes. */
    static std::optional<State> readState (const juce::var& saved);
    void restoreState (State state);

private:
    Order* findLocked (const juce::String& id, const juce::String& email);

    mutable std::mutex lock;
    std::map<juce::String, Order> orders;
    int nextId = 5001;
};
