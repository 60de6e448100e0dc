#include "fuzz/FuzzSupport.h"
#include "service/Settings.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// A settings file left in place is one the framework's properties file can read.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = fuzzsupport::freshFolder ("settings").getChildFile ("Zentrova");
    fuzzsupport::writeFile (file, data, size);
    Settings::setAsideIfUnreadable (file);

    if (file.existsAsFile())
        juce::PropertiesFile (file, Settings::createOptions()).getAllProperties();

    return 0;
}
