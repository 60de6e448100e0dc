/*
 * Fuzz target: each input is parsed as XML and, when it parses, its root is handed to the badge
 * parser.
 */
#include "fuzz/FuzzSupport.h"
#include "service/XmlReader.h"
#include "ui/BadgeManager.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (const auto root = XmlReader::parse (fuzzsupport::textOf (data, size)))
        BadgeManager::parse (*root);

    return 0;
}
