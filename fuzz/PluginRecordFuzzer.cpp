#include "catalogue/PluginDatabase.h"
#include "catalogue/PluginManager.h"
#include "fuzz/FuzzSupport.h"
#include "service/AppDataFolder.h"
#include "service/XmlReader.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// plugins.xml as found at start-up; whatever is saved from it must read again. No migration: it
// moves the files the record names, which here could be any file of the machine.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    getAppDataFolder().deleteRecursively();
    fuzzsupport::writeFile (PluginDatabase::getFile(), data, size);

    PluginManager catalogue;
    PluginDatabase database (catalogue);
    database.load();

    if (database.save().isEmpty() && XmlReader::parseFile (PluginDatabase::getFile()) == nullptr)
        fuzzsupport::fail ("saved record does not read again");

    return 0;
}
