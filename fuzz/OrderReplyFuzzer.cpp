/*
 * Fuzz target: reads each input as a store reply and builds an order from it, from its data field,
 * and from each element when data is an array.
 */
#include "catalogue/Order.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto reply = fuzzsupport::jsonOf (data, size);
    Order::fromVar (reply);
    Order::fromVar (reply["data"]);

    if (const auto* orders = reply["data"].getArray())
        for (const auto& order : *orders)
            Order::fromVar (order);

    return 0;
}
