#pragma once

#include <juce_core/juce_core.h>

namespace supdate
{
/** Checks a file against a detached Ed25519 signature. Signature and public key are base64 texts
    (64 and 32 bytes). Returns an error text, empty when the signature is valid. Any thread. */
juce::String verifyEdSignature (const juce::File& file, const juce::String& signatureBase64,
                                const juce::String& publicKeyBase64);
}
