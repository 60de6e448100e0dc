#include "platform/MachineFingerprint.h"

#include "platform/SystemInfo.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Keeps the fingerprint apart from the identifier although both come from the same machine id.
constexpr const char* fingerprintDomain = "zentrova-fingerprint:";
}

juce::String MachineFingerprint::get()
{
    static const juce::String fingerprint = juce::SHA256 ((fingerprintDomain + SystemInfo::readMachineId()).toUTF8())
                                                .toHexString();
    return fingerprint;
}
