/*
 * Keeps orders in a map keyed by their decimal number, all under one mutex. create hands out
 * numbers counting up from nextId. The account calls (find, requestPayment, cancel) match the
 * order's e-mail, and the card-page calls match its secret instead. Status moves only forward:
 * pending to pendingPayment to completed, or to cancelled from any state but completed. saveState
 * writes the same keys that readOrder checks, and readState validates a whole saved value before
 * restoreState swaps it in.
 */
#include "demo/DemoOrders.h"

#include "demo/DemoPaths.h"
#include "demo/DemoSecrets.h"
#include "demo/DemoText.h"

#include <limits>

namespace
{
// 24 bytes give a 48-character hex secret.
constexpr int secretBytes = 24;
// In seconds: toVar reports expiry as creation time plus one hour.
constexpr juce::int64 orderLifetimeSeconds = 3600;
/** The next order number never passes this, so counting on from it never overflows; a saved state
    past it is refused and a store that reaches it takes no more orders. */
constexpr int highestNextId = std::numeric_limits<int>::max() - 1;
// For a 32-bit int, digits10 is 9, so this is 10, the length of 2147483647. Longer ids are refused
// before they are parsed, so parsing cannot overflow.
constexpr int maxOrderNumberDigits = std::numeric_limits<int>::digits10 + 1;
constexpr const char* cardKey = "credit_card";
constexpr DemoOrders::Status allStatuses[] = { DemoOrders::Status::pending, DemoOrders::Status::pendingPayment,
                                                DemoOrders::Status::completed, DemoOrders::Status::cancelled };

// The inverse of statusText. Text that matches none of the four names gives none.
std::optional<DemoOrders::Status> statusNamed (const juce::String& text)
{
    for (const auto status : allStatuses)
        if (DemoOrders::statusText (status) == text)
            return status;

    return std::nullopt;
}

/** The saved whole number when it lies from lowest to highest; none for anything else. */
std::optional<juce::int64> numberIn (const juce::var& value, juce::int64 lowest, juce::int64 highest)
{
    // Only integer values pass; a saved double or a number written as a string is refused.
    if (! value.isInt() && ! value.isInt64())
        return std::nullopt;

    const auto number = (juce::int64) value;
    return number >= lowest && number <= highest ? std::optional<juce::int64> (number) : std::nullopt;
}

/** Whether the id is one the store gave before the next order's: a decimal order number, written
    as the store writes it, from 1 to below nextId. */
bool isOrderNumberBelow (const juce::String& id, int nextId)
{
    // Only plain digits pass, so a sign or a space fails here.
    if (id.isEmpty() || id.length() > maxOrderNumberDigits || ! id.containsOnly ("0123456789"))
        return false;

    const auto number = id.getLargeIntValue();
    // The round trip refuses leading zeros: "0042" parses to 42, but "42" differs from "0042", so
    // it is false.
    return number >= 1 && number < nextId && juce::String (number) == id;
}

std::optional<DemoOrders::Order> readOrder (const juce::var& saved)
{
    // A missing, non-string or unknown status all give none, which is checked below with the
    // numbers.
    const auto status = saved["status"].isString() ? statusNamed (saved["status"].toString()) : std::nullopt;

    // Every text field must be present as a string; an empty string is still accepted.
    for (const auto* name : { "id", "email", "asset_id", "asset_name", "secret" })
        if (! saved[name].isString())
            return std::nullopt;

    // Totals must fit an int and cannot be negative.
    const auto totalCents = numberIn (saved["total_cents"], 0, std::numeric_limits<int>::max());
    // The order's expiry is its creation time plus its lifetime, which must fit too.
    const auto createdAt = numberIn (saved["created_at"], 0, std::numeric_limits<juce::int64>::max() - orderLifetimeSeconds);

    if (! status || ! totalCents || ! createdAt)
        return std::nullopt;

    DemoOrders::Order order;
    order.id = saved["id"].toString();
    order.email = saved["email"].toString();
    order.assetId = saved["asset_id"].toString();
    order.assetName = saved["asset_name"].toString();
    order.secret = saved["secret"].toString();
    order.totalCents = (int) *totalCents;
    order.status = *status;
    order.createdAt = *createdAt;
    return order;
}
}

// Numbers are given under the lock, so two threads never get the same id.
std::optional<DemoOrders::Order> DemoOrders::create (const juce::String& email, const DemoAsset& asset)
{
    const std::lock_guard<std::mutex> guard (lock);

    // nextId is at most highestNextId before the increment, so it can reach but never pass it.
    if (nextId >= highestNextId)
        return std::nullopt;

    Order order;
    order.id = juce::String (nextId++);
    order.email = email;
    order.assetId = asset.id;
    order.assetName = asset.name;
    order.secret = demosecrets::randomHex (secretBytes);
    // A negative price is stored as a zero total.
    order.totalCents = juce::jmax (0, asset.priceCents);
    order.status = asset.isFree() ? Status::completed : Status::pending;
    // Seconds since the epoch, the unit that orderLifetimeSeconds and expires_at use.
    order.createdAt = juce::Time::currentTimeMillis() / 1000;
    orders[order.id] = order;
    return order;
}

// The caller must already hold the lock. An order of another account is treated as unknown.
DemoOrders::Order* DemoOrders::findLocked (const juce::String& id, const juce::String& email)
{
    const auto found = orders.find (id);
    return found != orders.end() && found->second.email == email ? &found->second : nullptr;
}

std::optional<DemoOrders::Order> DemoOrders::find (const juce::String& id, const juce::String& email) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = orders.find (id);

    if (found == orders.end() || found->second.email != email)
        return std::nullopt;

    return found->second;
}

// Only a pending order moves. An order already waiting, completed or cancelled is returned
// unchanged, so repeating the call does nothing more.
std::optional<DemoOrders::Order> DemoOrders::requestPayment (const juce::String& id, const juce::String& email)
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* order = findLocked (id, email);

    if (order == nullptr)
        return std::nullopt;

    if (order->status == Status::pending)
        order->status = Status::pendingPayment;

    return *order;
}

std::optional<DemoOrders::Order> DemoOrders::cancel (const juce::String& id, const juce::String& email)
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* order = findLocked (id, email);

    if (order == nullptr)
        return std::nullopt;

    // A cancelled order stays cancelled, and a completed one keeps its status; both are still
    // returned.
    if (order->status != Status::completed)
        order->status = Status::cancelled;

    return *order;
}

// Matches on the secret alone, with no account check, since the card page carries only the id and
// the secret.
std::optional<DemoOrders::Order> DemoOrders::findBySecret (const juce::String& id, const juce::String& secret) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = orders.find (id);

    // The empty check stops an empty secret from matching an order whose saved secret was an empty
    // string.
    if (found == orders.end() || secret.isEmpty() || found->second.secret != secret)
        return std::nullopt;

    return found->second;
}

std::optional<DemoOrders::Order> DemoOrders::completeBySecret (const juce::String& id, const juce::String& secret)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = orders.find (id);

    // Only an order waiting for payment can be completed, so a second Pay, or Pay on a pending or
    // cancelled order, gives none.
    if (found == orders.end() || secret.isEmpty() || found->second.secret != secret
        || found->second.status != Status::pendingPayment)
        return std::nullopt;

    found->second.status = Status::completed;
    return found->second;
}

juce::String DemoOrders::statusText (Status status)
{
    switch (status)
    {
        case Status::pending:        return "pending";
        case Status::pendingPayment: return "pending_payment";
        case Status::completed:      return "completed";
        case Status::cancelled:      return "cancelled";
    }

    // Reached only for a value outside the four enumerators.
    return "pending";
}

juce::var DemoOrders::toVar (const Order& order, const juce::String& pagesOrigin)
{
    // The secret goes in the query, so the page alone is enough to find the order by secret.
    // Update and complete share this address.
    const auto page = pagesOrigin + demopaths::checkoutPage (order.id) + "?secret=" + order.secret;

    auto* links = new juce::DynamicObject();
    links->setProperty ("update", page);
    links->setProperty ("complete", page);

    auto* asset = new juce::DynamicObject();
    asset->setProperty ("id", order.assetId);
    asset->setProperty ("name", order.assetName);

    auto* object = new juce::DynamicObject();
    object->setProperty ("id", order.id);
    object->setProperty ("status", statusText (order.status));
    object->setProperty ("total_amount", demotext::euroAmount (order.totalCents));
    object->setProperty ("currency", "EUR");
    object->setProperty ("supported_payment_methods", juce::Array<juce::var> { juce::var (cardKey) });
    // Empty while pending. Once payment is asked for, the card is reported, and it stays reported
    // after completion or cancellation.
    object->setProperty ("payment_method_type", order.status == Status::pending ? juce::String() : juce::String (cardKey));
    object->setProperty ("secret", order.secret);
    object->setProperty ("links", juce::var (links));
    object->setProperty ("assets", juce::Array<juce::var> { juce::var (asset) });
    // readOrder bounds created_at, so this sum cannot overflow for restored orders.
    object->setProperty ("expires_at", order.createdAt + orderLifetimeSeconds);
    return juce::var (object);
}

// The keys match those readOrder and readState check, so the saved value reads back.
juce::var DemoOrders::saveState() const
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::Array<juce::var> list;

    for (const auto& [id, order] : orders)
    {
        auto* saved = new juce::DynamicObject();
        saved->setProperty ("id", id);
        saved->setProperty ("email", order.email);
        saved->setProperty ("asset_id", order.assetId);
        saved->setProperty ("asset_name", order.assetName);
        saved->setProperty ("secret", order.secret);
        saved->setProperty ("total_cents", order.totalCents);
        saved->setProperty ("status", statusText (order.status));
        saved->setProperty ("created_at", order.createdAt);
        list.add (juce::var (saved));
    }

    auto* state = new juce::DynamicObject();
    state->setProperty ("list", list);
    state->setProperty ("next_id", nextId);
    return juce::var (state);
}

std::optional<DemoOrders::State> DemoOrders::readState (const juce::var& saved)
{
    const auto& list = saved["list"];

    // A next number below 1 is accepted here, but then every order id fails the check below, so
    // only an empty list can pass with it.
    const auto nextId = numberIn (saved["next_id"], std::numeric_limits<int>::min(), highestNextId);

    if (! list.isArray() || ! nextId)
        return std::nullopt;

    State state;
    state.nextId = (int) *nextId;

    for (const auto& item : *list.getArray())
    {
        const auto order = readOrder (item);

        // One bad order, or an id not below the saved next number, refuses the whole state.
        if (! order || ! isOrderNumberBelow (order->id, state.nextId))
            return std::nullopt;

        // When a saved id repeats, the later entry replaces the earlier one.
        state.orders[order->id] = *order;
    }

    return state;
}

// The orders are replaced outright.
void DemoOrders::restoreState (State state)
{
    const std::lock_guard<std::mutex> guard (lock);
    orders = std::move (state.orders);
    // The next number never moves back. With 5001 current and 42 saved, it stays 5001, and the
    // restored ids are all below 42, so new ids cannot collide with them.
    nextId = juce::jmax (nextId, state.nextId);
}
