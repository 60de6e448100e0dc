#include "catalogue/Plugin.h"
#include "catalogue/PluginManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// A catalogue reply, and the same reply read as the reply of one asset.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto reply = fuzzsupport::jsonOf (data, size);
    PluginManager catalogue;
    catalogue.mergeCatalogue (reply);
    catalogue.getOrCreatePlugin ("fuzz").first->parse (reply["data"]);
    return 0;
}
