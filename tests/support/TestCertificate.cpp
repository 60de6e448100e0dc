#include "tests/support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zentrova::test
{
namespace
{
// One day in seconds, added to the moment of making, so the certificate is valid from now until a
// day later.
constexpr long validSeconds = 24L * 60 * 60;
constexpr const char* commonName = "127.0.0.1";
constexpr const char* subjectAltName = "IP:127.0.0.1";

void addExtension (X509* cert, int nid, const char* value)
{
    // Giving the certificate as both issuer and subject lets extensions that refer to the issuer
    // resolve against the certificate itself.
    X509V3_CTX context;
    X509V3_set_ctx_nodb (&context);
    X509V3_set_ctx (&context, cert, cert, nullptr, nullptr, 0);

    // An extension string the library cannot parse gives null, and the certificate is then made
    // without that extension.
    if (auto* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value))
    {
        // The library stores its own copy of the extension, so the one made here is freed right
        // away.
        X509_add_ext (cert, extension, -1);
        X509_EXTENSION_free (extension);
    }
}
}

TestCertificate::TestCertificate() : privateKey (EVP_EC_gen ("P-256")), cert (X509_new())
{
    // Versions count from zero, so 2 marks an X.509 version 3 certificate, which extensions need.
    X509_set_version (cert, 2);
    ASN1_INTEGER_set (X509_get_serialNumber (cert), 1);
    X509_gmtime_adj (X509_getm_notBefore (cert), 0);
    X509_gmtime_adj (X509_getm_notAfter (cert), validSeconds);
    X509_set_pubkey (cert, privateKey);

    auto* name = X509_get_subject_name (cert);
    X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (commonName), -1, -1, 0);
    // Using the subject as the issuer makes the certificate self-signed, so the client trusts it
    // by this very certificate.
    X509_set_issuer_name (cert, name);
    addExtension (cert, NID_subject_alt_name, subjectAltName);
    addExtension (cert, NID_basic_constraints, "critical,CA:TRUE");
    // Signing comes last because the signature covers every field set above.
    X509_sign (cert, privateKey, EVP_sha256());
}

TestCertificate::~TestCertificate()
{
    X509_free (cert);
    EVP_PKEY_free (privateKey);
}

std::string TestCertificate::pem() const
{
    // The memory buffer's data is not NUL-terminated, so it is copied by its length before the
    // buffer is freed.
    auto* out = BIO_new (BIO_s_mem());
    PEM_write_bio_X509 (out, cert);
    char* data = nullptr;
    const auto size = BIO_get_mem_data (out, &data);
    std::string text (data, (size_t) size);
    BIO_free (out);
    return text;
}
}
