/*
 * Draws each byte as the low 8 bits of one std::random_device value, under a static mutex shared
 * by all threads. It returns the bytes as ungrouped hex.
 */
#include "demo/DemoSecrets.h"

#include <random>

namespace demosecrets
{
juce::String randomHex (int numBytes)
{
    static std::mutex lock;
    static std::random_device source;
    const std::lock_guard<std::mutex> guard (lock);

    juce::MemoryBlock bytes ((size_t) numBytes);

    for (int i = 0; i < numBytes; ++i)
        bytes[i] = (char) (source() & 0xff);

    return juce::String::toHexString (bytes.getData(), numBytes, 0);
}
}
