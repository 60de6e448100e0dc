/*
 * Keeps one process-wide pool behind getInstance and makes requests that hold the pool weakly,
 * each taking its current timeout. Started requests come back through addJob as jobs that the
 * thread pool owns and deletes. Destroying the pool stops and waits for the jobs still queued or
 * running.
 */
#include "service/RequestPool.h"

#include "service/ImageRequest.h"
#include "service/XmlRequest.h"

namespace
{
std::shared_ptr<RequestPool>& globalPool()
{
    static std::shared_ptr<RequestPool> pool;
    return pool;
}
}

RequestPool::RequestPool() = default;

RequestPool::~RequestPool()
{
    const auto jobs = threadPool.getNumJobs();

    // Running jobs are told to exit, which cancels their requests, and the wait is bounded at
    // timeoutMs per job, e.g. 3 jobs at 15000 ms wait at most 45000 ms.
    if (jobs > 0)
        threadPool.removeAllJobs (true, jobs * timeoutMs);
}

std::shared_ptr<RequestPool> RequestPool::getInstance()
{
    auto& pool = globalPool();

    if (pool == nullptr)
        pool = std::make_shared<RequestPool>();

    return pool;
}

void RequestPool::releaseInstance()
{
    globalPool().reset();
}

template <typename RequestType>
std::shared_ptr<RequestType> RequestPool::make (const juce::URL& url)
{
    // weak_from_this is empty unless the pool itself is owned by a shared_ptr, as getInstance
    // ensures.
    auto request = std::make_shared<RequestType> (weak_from_this(), url);
    request->setTimeoutMs (timeoutMs);
    return request;
}

std::shared_ptr<Request> RequestPool::createRequest (const juce::URL& url)
{
    return make<Request> (url);
}

std::shared_ptr<XmlRequest> RequestPool::createXmlRequest (const juce::URL& url)
{
    return make<XmlRequest> (url);
}

std::shared_ptr<ImageRequest> RequestPool::createImageRequest (const juce::URL& url)
{
    return make<ImageRequest> (url);
}

void RequestPool::addJob (juce::ThreadPoolJob* job)
{
    threadPool.addJob (job, true);
}
