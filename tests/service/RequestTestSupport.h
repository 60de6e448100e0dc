#pragma once

#include "service/Request.h"
#include "service/RequestPool.h"
#include "tests/support/TestEnvironment.h"

#include <memory>
#include <vector>

namespace zentrova::test
{
/** Records what a request delivers, and on which thread. */
class RecordingListener : public Request::Listener
{
public:
    struct Progress
    {
        juce::int64 done, total;
    };

    void requestProgress (std::shared_ptr<Request>, juce::int64 done, juce::int64 total) override
    {
        progress.push_back ({ done, total });
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response> result) override
    {
        ++finishedCount;
        progressBeforeFinish = progress.size();
        response = result;
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    bool waitForFinish (int timeoutMs = defaultWaitMs)
    {
        return waitUntil ([this] { return finishedCount > 0; }, timeoutMs);
    }

    std::vector<Progress> progress;
    size_t progressBeforeFinish = 0;
    int finishedCount = 0;
    bool allOnMessageThread = true;
    std::shared_ptr<Response> response;
};
}
