#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// Any reply body: the reader itself, with what it built written out again.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::JSON::toString (fuzzsupport::jsonOf (data, size), true);
    return 0;
}
