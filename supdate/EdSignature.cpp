/*
 * Verifies a downloaded file against a detached Ed25519 signature using libsodium. Both base64
 * inputs are first decoded to their exact expected sizes. The whole file is then memory-mapped and
 * checked in one call. Every failure comes back as a readable text.
 */
#include "supdate/EdSignature.h"

#include <sodium.h>

#include <vector>

namespace supdate
{
namespace
{
/** The decoded bytes when the text is base64 of exactly the expected size; empty otherwise. */
std::vector<unsigned char> decodeBase64 (const juce::String& text, size_t expectedBytes)
{
    const auto trimmed = text.trim();
    // The buffer holds exactly the expected size, so longer input makes the decoder fail, and
    // shorter input shows up as a smaller length.
    std::vector<unsigned char> bytes (expectedBytes);
    size_t length = 0;
    const char* end = nullptr;

    // No characters are ignored, and end must land on the terminator, so trailing text after valid
    // base64 is refused.
    const auto failed = sodium_base642bin (bytes.data(), bytes.size(), trimmed.toRawUTF8(), trimmed.getNumBytesAsUTF8(),
                                           nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL);

    if (failed != 0 || length != expectedBytes || *end != 0)
        return {};

    return bytes;
}
}

juce::String verifyEdSignature (const juce::File& file, const juce::String& signatureBase64,
                                const juce::String& publicKeyBase64)
{
    // sodium_init returns 1 when it was already initialised, so only a negative answer is a
    // failure, and repeated calls are harmless.
    if (sodium_init() < 0)
        return "Failed to initialise signature checking";

    const auto signature = decodeBase64 (signatureBase64, crypto_sign_BYTES);
    if (signature.empty())
        return "Signature is not a valid Ed25519 signature";

    const auto publicKey = decodeBase64 (publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (publicKey.empty())
        return "Update public key is not a valid Ed25519 key";

    const auto size = file.getSize();
    juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

    // An empty file is refused, and so is a mapping whose size disagrees with the file's size.
    if (size <= 0 || mapped.getData() == nullptr || (juce::int64) mapped.getSize() != size)
        return "Failed to read the downloaded file";

    const auto verified = crypto_sign_verify_detached (signature.data(), static_cast<const unsigned char*> (mapped.getData()),
                                                       mapped.getSize(), publicKey.data());

    return verified == 0 ? juce::String() : juce::String ("Signature does not match the downloaded file");
}
}
