#include "fuzz/FuzzSupport.h"
#include "service/Version.h"
#include "supdate/VersionText.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// Every version read back from what is written of it must be the same version.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto text = fuzzsupport::textOf (data, size);
    const auto version = parseVersion (text);

    if (parseVersion (versionToString (version)) != version)
        fuzzsupport::fail ("written version reads back differently");

    supdate::parseVersion (text);
    return 0;
}
