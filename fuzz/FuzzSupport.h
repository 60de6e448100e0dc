#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** What every fuzz target shares: a private HOME so that the program's data folder lies in a
    scratch folder, the framework set up once, and the input read the way the program reads
    replies and files. */
namespace fuzzsupport
{
/** Call from LLVMFuzzerInitialize, before anything reads HOME. */
void initialise();

/** The bytes as text, decoded as a reply body or a file is. */
juce::String textOf (const std::uint8_t* data, size_t size);

/** The bytes read as a store reply; void when they do not parse. */
juce::var jsonOf (const std::uint8_t* data, size_t size);

/** A folder of this process inside the scratch HOME, emptied on every call. */
juce::File freshFolder (const juce::String& name);

void writeFile (const juce::File& file, const std::uint8_t* data, size_t size);

/** Stops the run with a report the fuzzer keeps. */
[[noreturn]] void fail (const char* what);
}
