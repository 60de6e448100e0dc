/*
 * Gives each thread its own libcurl multi handle, while one process-wide SharedCaches object owns
 * libcurl's global state and a share handle for DNS answers and TLS sessions. libcurl calls lock
 * and unlock on the share with the caches object as user data, and each kind of shared data gets
 * its own mutex. Every easy handle passed to attach joins the share. When a test authority is set,
 * the handle also gets a copy of it as its CA bundle.
 */
#include "service/CurlSession.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <string>

namespace
{
/** libcurl's process-wide state and the caches every thread shares, made before the first
    transfer and released at exit. */
class SharedCaches
{
public:
    SharedCaches()
    {
        curl_global_init (CURL_GLOBAL_DEFAULT);
        share = curl_share_init();
        curl_share_setopt (share, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt (share, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt (share, CURLSHOPT_USERDATA, this);
        curl_share_setopt (share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt (share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    ~SharedCaches()
    {
        curl_share_cleanup (share);
        curl_global_cleanup();
    }

    static SharedCaches& get()
    {
        static SharedCaches caches;
        return caches;
    }

    void attach (CURL* easy)
    {
        curl_easy_setopt (easy, CURLOPT_SHARE, share);

        // The authority text is read under its own lock, because setTestAuthority may replace it
        // while other threads attach handles.
        const std::lock_guard<std::mutex> guard (authorityLock);

        if (! testAuthority.empty())
        {
            // libcurl copies the blob.
            curl_blob blob { testAuthority.data(), testAuthority.size(), CURL_BLOB_COPY };
            curl_easy_setopt (easy, CURLOPT_CAINFO_BLOB, &blob);
        }
    }

    void setTestAuthority (const juce::String& pem)
    {
        const std::lock_guard<std::mutex> guard (authorityLock);
        testAuthority = pem.toStdString();
    }

private:
    static void lock (CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<SharedCaches*> (self)->mutexFor (data).lock();
    }

    static void unlock (CURL*, curl_lock_data data, void* self)
    {
        static_cast<SharedCaches*> (self)->mutexFor (data).unlock();
    }

    std::mutex& mutexFor (curl_lock_data data)
    {
        // Clamping keeps an out-of-range lock kind on the last mutex rather than indexing past the
        // array.
        return locks[juce::jlimit<size_t> (0, locks.size() - 1, (size_t) data)];
    }

    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex authorityLock;
    std::string testAuthority;
};
}

CurlSession& CurlSession::forThisThread()
{
    // Touching the caches first runs curl_global_init before this thread's first multi handle is
    // made. It also makes the caches outlive the main thread's thread-local session.
    SharedCaches::get();
    thread_local CurlSession session;
    return session;
}

CurlSession::CurlSession() : multi (curl_multi_init())
{
}

CurlSession::~CurlSession()
{
    curl_multi_cleanup (static_cast<CURLM*> (multi));
}

void CurlSession::attach (void* easy)
{
    SharedCaches::get().attach (static_cast<CURL*> (easy));
}

void CurlSession::setCertificateAuthorityForTesting (const juce::String& pem)
{
    SharedCaches::get().setTestAuthority (pem);
}
