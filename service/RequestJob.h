#pragma once

#include "service/Request.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>

/** What a started request becomes: performed on a worker thread, which then waits until the main
    thread has handed the result to the request's listeners. */
class RequestJob final : public juce::ThreadPoolJob,
                         public Request::ProgressCallback,
                         private juce::AsyncUpdater,
                         private juce::Thread::Listener
{
public:
    explicit RequestJob (std::shared_ptr<Request> request);
    ~RequestJob() override;

    JobStatus runJob() override;
    void progress (juce::int64 bytesDone, juce::int64 bytesTotal) override;

private:
    void handleAsyncUpdate() override;
    void exitSignalSent() override;
    void writeLogLine (double elapsedMs) const;

    std::shared_ptr<Request> request;
    juce::CriticalSection lock;
    bool finished = false;
    bool progressPending = false;
    juce::int64 bytesDone = 0, bytesTotal = 0;
    juce::WaitableEvent delivered;
    bool resultDelivered = false;  // main thread only

    JUCE_DECLARE_NON_COPYABLE (RequestJob)
};
