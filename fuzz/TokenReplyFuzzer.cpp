/*
 * Fuzz target: reads each input as a store reply and parses it as a token grant.
 */
#include "catalogue/User.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    User::parseTokenGrant (fuzzsupport::jsonOf (data, size));
    return 0;
}
