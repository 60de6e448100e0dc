/*
 * Runs a started request on a pool worker and carries its progress and result to the main thread.
 * runJob performs the request, logs it, marks it finished under the lock and triggers an async
 * update; handleAsyncUpdate then reads the shared fields under the same lock, notifies the
 * listeners and signals delivered. The worker waits for that signal, so the job and the request it
 * holds outlive delivery, unless the pool asks it to exit. An exit signal, or shouldExit seen
 * during progress, cancels the request.
 */
#include "service/RequestJob.h"

#include "service/SecretFilter.h"

#include <spdlog/spdlog.h>

namespace
{
constexpr int deliveryWaitStepMs = 10;
constexpr int successFirst = 200;
constexpr int successLast = 299;
}

RequestJob::RequestJob (std::shared_ptr<Request> requestToRun) : juce::ThreadPoolJob ({}), request (std::move (requestToRun))
{
    // Registered as its own thread listener, so signalling the job to exit calls exitSignalSent.
    addListener (this);
}

RequestJob::~RequestJob()
{
    removeListener (this);
    // No update may fire into a deleted job.
    cancelPendingUpdate();
}

juce::ThreadPoolJob::JobStatus RequestJob::runJob()
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    request->perform (this);
    writeLogLine (juce::Time::getMillisecondCounterHiRes() - started);

    {
        const juce::ScopedLock guard (lock);
        finished = true;
    }

    triggerAsyncUpdate();

    // Waits in 10 ms steps so a shutdown is noticed; if it breaks out, the pending update is
    // cancelled below and the listeners are not told.
    while (! delivered.wait (deliveryWaitStepMs))
        if (shouldExit())
            break;

    cancelPendingUpdate();
    return jobHasFinished;
}

void RequestJob::progress (juce::int64 done, juce::int64 total)
{
    {
        const juce::ScopedLock guard (lock);
        bytesDone = done;
        bytesTotal = total;
        // Only the latest counts are kept; several calls before one update yield one notification
        // with the newest numbers.
        progressPending = true;
    }

    if (shouldExit())
        request->cancel();

    triggerAsyncUpdate();
}

void RequestJob::exitSignalSent()
{
    // A download blocked in a read would otherwise keep the pool's shutdown waiting.
    request->cancel();
}

void RequestJob::handleAsyncUpdate()
{
    if (resultDelivered)
        return;

    bool isFinished, hasProgress;
    juce::int64 done, total;
    {
        const juce::ScopedLock guard (lock);
        isFinished = finished;
        hasProgress = progressPending;
        done = bytesDone;
        total = bytesTotal;
    }

    auto keepAlive = request;

    if (hasProgress)
        keepAlive->notifyProgress (done, total);

    if (isFinished)
    {
        // Set before notifying, so any later update finds the result already delivered and returns
        // at once.
        resultDelivered = true;
        keepAlive->notifyFinished();
        delivered.signal();
    }
}

void RequestJob::writeLogLine (double elapsedMs) const
{
    const auto response = request->getResponse();
    const auto status = response->getStatus();
    const auto kind = response->getErrorKind();

    if (kind == Response::cancelled)
        return;

    // Cancels and clean successes, a 2xx or status 0 with no error as a local file gives, are not
    // logged; a Text request answered 404 logs as "ok, http_code: 404".
    if (kind == Response::none && (status == 0 || (status >= successFirst && status <= successLast)))
        return;

    const auto statusText = kind != Response::none
                                ? "fail, http_code: " + juce::String (status) + " reason: '" + response->getErrorMessage() + "'"
                                : "ok, http_code: " + juce::String (status);

    auto* logger = spdlog::default_logger_raw();
    logger->error ("executed: '{}' in: {} ms, status: {}", request->describeForLog().toStdString(), elapsedMs,
                   statusText.toStdString());

    // A reply that failed to parse may still carry tokens, as a cut-short sign-in reply does.
    if (response->getBody().isNotEmpty())
        logger->error ("data: {}", SecretFilter::redact (response->getBody()).toStdString());
}
