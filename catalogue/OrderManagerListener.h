#pragma once

#include "catalogue/Order.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Everything that follows a purchase. Main thread. */
class OrderManagerListener
{
public:
    virtual ~OrderManagerListener() = default;

    /** A new order is being created. */
    virtual void orderStarted() {}
    /** The service returned an order; previous is the order held before, possibly empty. */
    virtual void orderChanged (std::shared_ptr<Order> /*order*/, std::shared_ptr<Order> /*previous*/) {}
    /** A request failed or a caller reported an error; the current order stays. */
    virtual void orderFailed (std::shared_ptr<Order> /*order*/, juce::String /*message*/) {}
    /** The purchase ended; the message is empty for an ending without error, else the reason. */
    virtual void orderClosed (std::shared_ptr<Order> /*order*/, juce::String /*message*/) {}
};
