#pragma once

#include "supdate/Diagnostics.h"
#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>
#include <sodium.h>

#include <cstdlib>
#include <string>

namespace zentrova::test
{
/** An Ed25519 key pair made for one test run, signing fixtures as the release process signs
    installers. */
class TestKeyPair
{
public:
    TestKeyPair()
    {
        if (sodium_init() < 0)
            std::abort();

        crypto_sign_keypair (publicBytes, secretBytes);
    }

    ~TestKeyPair() { sodium_memzero (secretBytes, sizeof (secretBytes)); }

    juce::String getPublicKey() const { return toBase64 (publicBytes, sizeof (publicBytes)); }

    /** The base64 detached signature of the bytes, as a feed's sparkle:edSignature carries it. */
    juce::String sign (const std::string& data) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached (signature, nullptr, reinterpret_cast<const unsigned char*> (data.data()), data.size(),
                              secretBytes);
        return toBase64 (signature, sizeof (signature));
    }

private:
    static juce::String toBase64 (const unsigned char* bytes, size_t size)
    {
        std::string text (sodium_base64_ENCODED_LEN (size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64 (text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
        return juce::String (text.c_str());
    }

    unsigned char publicBytes[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretBytes[crypto_sign_SECRETKEYBYTES];
};

/** The library's diagnostics, written into a file of the test's own while it lives. */
class CapturedDiagnostics
{
public:
    CapturedDiagnostics() : file (makeTempFolder ("diagnostics").getChildFile ("supdate.log"))
    {
        supdate::setLogFile (file);
    }

    ~CapturedDiagnostics() { supdate::setLogFile ({}); }

    juce::String text() const { return file.loadFileAsString(); }

    bool contains (const juce::String& part) const { return text().contains (part); }

private:
    juce::File file;
};
}
