#pragma once

#include <string>

struct evp_pkey_st;
struct x509_st;

namespace zentrova::test
{
/** A throw-away key and self-signed certificate for 127.0.0.1, made in memory for a loopback TLS
    server; nothing is written to disk. */
class TestCertificate
{
public:
    TestCertificate();
    ~TestCertificate();

    x509_st* certificate() const { return cert; }
    evp_pkey_st* key() const { return privateKey; }

    /** The certificate in PEM form, for the client to trust. */
    std::string pem() const;

    TestCertificate (const TestCertificate&) = delete;
    TestCertificate& operator= (const TestCertificate&) = delete;

private:
    evp_pkey_st* privateKey = nullptr;
    x509_st* cert = nullptr;
};
}
