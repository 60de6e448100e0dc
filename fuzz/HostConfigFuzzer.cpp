/*
 * Fuzz target: writes each input as a host's Preferences/config.xml and loads it. When it loads
 * unconfigured and configure returns empty text, the edited file must still parse as XML.
 */
#include "catalogue/Resolume.h"
#include "fuzz/FuzzSupport.h"
#include "service/XmlReader.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// A host's config.xml: read, then configured with a folder of ours; an edited file still reads.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto hostFolder = fuzzsupport::freshFolder ("Resolume Arena");
    const auto config = hostFolder.getChildFile ("Preferences/config.xml");
    fuzzsupport::writeFile (config, data, size);

    const auto [host, error] = Resolume::load (config, nullptr);

    // A file that does not load ends the run with nothing checked.
    if (error.isNotEmpty())
        return 0;

    if (! host->isConfigured() && host->configure (hostFolder.getChildFile ("plugins")).isEmpty()
        && XmlReader::parseFile (config) == nullptr)
        fuzzsupport::fail ("configured file does not read again");

    return 0;
}
