/*
 * Gives every fuzz target a scratch HOME under /tmp, sets up the framework once for the process,
 * decodes inputs as text or as a JSON reply, and writes inputs into folders inside that HOME.
 * initialise must run first, because freshFolder and the exit cleanup both use the scratch folder
 * it records.
 */
#include "fuzz/FuzzSupport.h"

#include "service/JsonReader.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzsupport
{
namespace
{
juce::File scratchHome;
}

void initialise()
{
    char pattern[] = "/tmp/zentrova-fuzz-XXXXXX";

    if (mkdtemp (pattern) == nullptr)
        fail ("no scratch folder");

    // HOME is set before the framework starts, so the program's data folder resolves inside the
    // scratch folder.
    setenv ("HOME", pattern, 1);
    scratchHome = juce::File (pattern);
    static const auto framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    // The scratch folder is removed on a normal exit only; fail ends with std::abort, which runs
    // no atexit handlers.
    std::atexit ([] { scratchHome.deleteRecursively(); });
}

juce::String textOf (const std::uint8_t* data, size_t size)
{
    juce::MemoryInputStream input (data, size, false);
    return input.readEntireStreamAsString();
}

juce::var jsonOf (const std::uint8_t* data, size_t size)
{
    juce::var result;

    if (JsonReader::parse (textOf (data, size), result).failed())
        return {};

    return result;
}

juce::File freshFolder (const juce::String& name)
{
    const auto folder = scratchHome.getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void writeFile (const juce::File& file, const std::uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();

    if (! file.replaceWithData (data, size))
        fail ("could not write the input");
}

void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
}
