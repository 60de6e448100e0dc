#pragma once

#include "catalogue/Order.h"
#include "catalogue/OrderManagerListener.h"
#include "service/EventBase.h"
#include "service/Request.h"

#include <juce_core/juce_core.h>

#include <memory>

class Plugin;

/** Drives the purchase of one asset at a time against the store's order endpoints: creates the
    order, fetches, updates and pays it, and ends it. Holds at most one order and one request, and
    takes only the answer of the request it holds: a request it replaced or dropped can never change
    the order. Main thread only. */
class OrderManager : public Request::Listener,
                     public EventBase<OrderManagerListener>
{
public:
    static constexpr const char* invalidOrderText = "Server returned invalid order.";
    static constexpr const char* invalidResponseText = "Server returned invalid response.";

    OrderManager() = default;
    /** Detaches from the request in flight and cancels it. */
    ~OrderManager() override;

    /** The current order; empty when no purchase is under way. */
    std::shared_ptr<Order> getOrder() const { return order; }
    bool isBusy() const { return request != nullptr; }

    /** Starts the purchase of the asset. False, without any notification, while another purchase
        is under way or without an asset. */
    bool createOrder (std::shared_ptr<Plugin> asset);

    /** A non-empty message reports an error to the listeners; otherwise the order is fetched again
        when nothing is in flight. */
    void refreshOrder (const juce::String& message);

    /** Sends the values as changes of the current order, replacing a request in flight. */
    void updateOrder (const juce::NamedValueSet& values);

    /** Asks the service to pay the current order, replacing a request in flight. */
    void payOrder();

    /** Ends the purchase: the request in flight is dropped and the listeners hear of the end. */
    void closeOrder (const juce::String& message);

    void requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response) override;

private:
    /** Whether the current order is one the service has named. */
    bool hasServiceOrder() const;
    void send (std::shared_ptr<Request> newRequest);
    void dropRequest();
    juce::String handleAnswer (const Response& response);

    std::shared_ptr<Order> order;
    std::shared_ptr<Request> request;

    JUCE_DECLARE_NON_COPYABLE (OrderManager)
};
