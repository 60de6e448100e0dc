/*
 * Fuzz target: decodes the data field of each input, read as a store reply, into owned asset
 * records.
 */
#include "fuzz/FuzzSupport.h"
#include "service/Store.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    std::vector<OwnedAsset> records;
    Store::decode (fuzzsupport::jsonOf (data, size)["data"], records);
    return 0;
}
