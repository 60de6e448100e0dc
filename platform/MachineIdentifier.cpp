/*
 * Hashes the prefixed machine id with MD5 once per run, and the static keeps that hex text for
 * later calls.
 */
#include "platform/MachineIdentifier.h"

#include "platform/SystemInfo.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr const char* identifierDomain = "zentrova-machine:";
}

juce::String MachineIdentifier::get()
{
    static const juce::String identifier = juce::MD5 ((identifierDomain + SystemInfo::readMachineId()).toUTF8())
                                               .toHexString();
    return identifier;
}
