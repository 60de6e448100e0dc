#pragma once

#include <juce_core/juce_core.h>

/** Unguessable texts for tokens, order secrets and download tickets, from the system's random
    source (juce::Random is predictable). */
namespace demosecrets
{
/** Lower-case hexadecimal text of this many random bytes. */
juce::String randomHex (int numBytes);
}
