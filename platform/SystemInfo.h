#pragma once

#include <juce_core/juce_core.h>

/** What the store is told about this computer. */
class SystemInfo
{
public:
    /** The computer's host name, at most 127 characters. */
    static juce::String getComputerHostName();

    /** The operating system's name as the framework reports it. */
    static juce::String getOperatingSystemName();

    /** The machine id the system keeps for this installation, or the host name when there is none. */
    static juce::String readMachineId();
};
