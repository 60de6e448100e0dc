#pragma once

#include <juce_core/juce_core.h>

/** What the transfers of one thread keep for the next: a libcurl multi handle, whose connection
    cache holds connections open after a reply, so that the next request to the same server skips
    the TCP connect and the TLS handshake. DNS answers and TLS sessions are shared by all threads.
    Connections themselves stay with their thread: libcurl cannot share them across threads. */
class CurlSession
{
public:
    /** The calling thread's session, made on its first transfer and closed when the thread ends. */
    static CurlSession& forThisThread();

    ~CurlSession();

    /** The multi handle (a CURLM*) that performs this thread's transfers. */
    void* getMulti() const { return multi; }

    /** Gives an easy handle (a CURL*) the shared DNS and TLS session caches. */
    static void attach (void* easy);

    /** Makes later transfers trust the PEM certificates given: for a loopback server with a
        throw-away certificate in tests and benchmarks, never called by the program. An empty text
        ends it. */
    static void setCertificateAuthorityForTesting (const juce::String& pem);

private:
    CurlSession();

    void* multi = nullptr;

    JUCE_DECLARE_NON_COPYABLE (CurlSession)
};
