#pragma once

#include "service/Request.h"

#include <juce_core/juce_core.h>

#include <memory>

class XmlRequest;
class ImageRequest;

/** Owns the worker threads that perform requests, and makes requests. */
class RequestPool : public std::enable_shared_from_this<RequestPool>
{
public:
    static constexpr int numWorkers = 4;
    static constexpr int defaultTimeoutMs = 15000;

    RequestPool();
    ~RequestPool();

    /** The process-wide pool, created on first use (main thread). */
    static std::shared_ptr<RequestPool> getInstance();

    /** Drops the process-wide reference; the pool ends when the last holder lets go. */
    static void releaseInstance();

    std::shared_ptr<Request> createRequest (const juce::URL& url);
    std::shared_ptr<XmlRequest> createXmlRequest (const juce::URL& url);
    std::shared_ptr<ImageRequest> createImageRequest (const juce::URL& url);

    void setTimeoutMs (int ms) { timeoutMs = ms; }
    int getTimeoutMs() const { return timeoutMs; }

    /** Takes ownership of the job; the thread pool deletes it when it has run. */
    void addJob (juce::ThreadPoolJob* job);

private:
    template <typename RequestType>
    std::shared_ptr<RequestType> make (const juce::URL& url);

    int timeoutMs = defaultTimeoutMs;
    juce::ThreadPool threadPool { numWorkers };

    JUCE_DECLARE_NON_COPYABLE (RequestPool)
};
