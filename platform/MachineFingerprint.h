#pragma once

#include <juce_core/juce_core.h>

/** A hexadecimal text that stays the same for one computer across runs. */
class MachineFingerprint
{
public:
    static juce::String get();
};
