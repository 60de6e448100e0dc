#include "demo/DemoOrders.h"

#include "demo/DemoPaths.h"
#include "demo/DemoSecrets.h"
#include "demo/DemoText.h"

namespace
{
constexpr int secretBytes = 24;
constexpr juce::int64 orderLifetimeSeconds = 3600;
constexpr const char* cardKey = "credit_card";
}

DemoOrders::Order DemoOrders::create (const juce::String& email, const DemoAsset& asset)
{
    const std::lock_guard<std::mutex> guard (lock);
    Order order;
    order.id = juce::String (nextId++);
    order.email = email;
    order.assetId = asset.id;
    order.assetName = asset.name;
    order.secret = demosecrets::randomHex (secretBytes);
    order.totalCents = juce::jmax (0, asset.priceCents);
    order.status = asset.isFree() ? Status::completed : Status::pending;
    order.createdAt = juce::Time::currentTimeMillis() / 1000;
    orders[order.id] = order;
    return order;
}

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

    if (order->status != Status::completed)
        order->status = Status::cancelled;

    return *order;
}

std::optional<DemoOrders::Order> DemoOrders::findBySecret (const juce::String& id, const juce::String& secret) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = orders.find (id);

    if (found == orders.end() || secret.isEmpty() || found->second.secret != secret)
        return std::nullopt;

    return found->second;
}

std::optional<DemoOrders::Order> DemoOrders::completeBySecret (const juce::String& id, const juce::String& secret)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = orders.find (id);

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

    return "pending";
}

juce::var DemoOrders::toVar (const Order& order, const juce::String& pagesOrigin)
{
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
    object->setProperty ("payment_method_type", order.status == Status::pending ? juce::String() : juce::String (cardKey));
    object->setProperty ("secret", order.secret);
    object->setProperty ("links", juce::var (links));
    object->setProperty ("assets", juce::Array<juce::var> { juce::var (asset) });
    object->setProperty ("expires_at", order.createdAt + orderLifetimeSeconds);
    return juce::var (object);
}
