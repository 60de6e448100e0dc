#pragma once

#include <juce_core/juce_core.h>

/** A second stable identifier of the computer: hexadecimal text, two digits per byte. */
class MachineIdentifier
{
public:
    static juce::String get();
};
