/*
 * Runs one purchase as a chain of requests. createOrder sets an empty placeholder order and sends
 * the create request, and every later request goes through send, which first detaches and cancels
 * the one held. requestFinished accepts only the held request, and handleAnswer either swaps in
 * the parsed order and notifies listeners or turns the answer into an error message. closeOrder
 * drops the request before clearing the order.
 */
#include "catalogue/OrderManager.h"

#include "catalogue/CatalogueJson.h"
#include "catalogue/Plugin.h"
#include "service/Endpoints.h"

namespace
{
constexpr int statusOk = 200;
constexpr int statusCreated = 201;
}

OrderManager::~OrderManager()
{
    dropRequest();
}

bool OrderManager::createOrder (std::shared_ptr<Plugin> asset)
{
    // The placeholder is set before orderStarted is sent, so during that notification getOrder is
    // not empty and a second createOrder is refused.
    if (order != nullptr || request != nullptr || asset == nullptr)
        return false;

    order = std::make_shared<Order>();
    callListeners ([] (OrderManagerListener& l) { l.orderStarted(); });
    send (endpoints::createOrderRequest (asset->getId()));
    return true;
}

void OrderManager::refreshOrder (const juce::String& message)
{
    // An error message leaves any request in flight alone. A refresh is skipped while a request is
    // in flight, whereas update and pay replace it.
    if (message.isNotEmpty())
    {
        callListeners ([&] (OrderManagerListener& l) { l.orderFailed (order, message); });
        return;
    }

    if (request == nullptr && hasServiceOrder())
        send (endpoints::createGetOrderRequest (order->getId()));
}

void OrderManager::updateOrder (const juce::NamedValueSet& values)
{
    if (hasServiceOrder())
        send (endpoints::createUpdateOrderRequest (order->getId(), values));
}

void OrderManager::payOrder()
{
    if (hasServiceOrder())
        send (endpoints::createPayOrderRequest (order->getId(), {}));
}

void OrderManager::closeOrder (const juce::String& message)
{
    if (order == nullptr)
        return;

    dropRequest();
    // The order is copied so listeners still receive it, although it is cleared right after. While
    // they run, order is still set, so createOrder is refused.
    const auto closed = order;
    callListeners ([&] (OrderManagerListener& l) { l.orderClosed (closed, message); });
    order = nullptr;
}

void OrderManager::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response)
{
    // Answers of replaced or dropped requests are ignored; identity with the held pointer decides.
    if (finished != request)
        return;

    // The request is cleared before the answer is handled, so isBusy is false when listeners hear
    // the result and they may send again.
    request->removeListener (this);
    request = nullptr;

    const auto message = handleAnswer (*response);

    if (message.isNotEmpty())
        callListeners ([&] (OrderManagerListener& l) { l.orderFailed (order, message); });
}

juce::String OrderManager::handleAnswer (const Response& response)
{
    const auto status = response.getStatus();

    // Both 200 and 201 count as success. For a failed response or any other status, the service's
    // message field is used, falling back to invalidResponseText when it is empty.
    if (response.isOk() && (status == statusOk || status == statusCreated))
    {
        auto parsed = Order::fromVar (response.getJson());

        // A success body that is not a JSON object keeps the current order and reports
        // invalidOrderText.
        if (parsed == nullptr)
            return invalidOrderText;

        const auto previous = order;
        order = parsed;
        callListeners ([&] (OrderManagerListener& l) { l.orderChanged (parsed, previous); });
        return {};
    }

    const auto message = cataloguejson::readText (response.getJson()["message"]);
    return message.isNotEmpty() ? message : juce::String (invalidResponseText);
}

bool OrderManager::hasServiceOrder() const
{
    // The placeholder made by createOrder has no id yet: sending for it would address the list of
    // orders instead of one order.
    return order != nullptr && order->getId().isNotEmpty();
}

void OrderManager::send (std::shared_ptr<Request> newRequest)
{
    // The old request's listener is removed before it is cancelled, so its answer can no longer
    // reach requestFinished.
    dropRequest();
    request = std::move (newRequest);
    request->addListener (this);
    request->start();
}

void OrderManager::dropRequest()
{
    if (request == nullptr)
        return;

    request->removeListener (this);
    request->cancel();
    request = nullptr;
}
