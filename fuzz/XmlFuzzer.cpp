#include "fuzz/FuzzSupport.h"
#include "service/XmlReader.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// Raw bytes as a file is read, and decoded text as a reply is read; what is accepted is written out.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (const auto fromBytes = XmlReader::parse (data, size))
        fromBytes->toString();

    if (const auto fromText = XmlReader::parse (fuzzsupport::textOf (data, size)))
        fromText->toString();

    return 0;
}
