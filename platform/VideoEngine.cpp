/*
 * Runs the starter once on a worker thread and reports its outcome on the message thread. The
 * worker stores the error text and finish time, then triggers an async update. handleAsyncUpdate
 * turns that into ready or failed and tells the listeners.
 */
#include "platform/VideoEngine.h"

#include <gst/gst.h>

#include <spdlog/spdlog.h>

VideoEngine::VideoEngine (Starter starterToUse) : starter (std::move (starterToUse))
{
}

VideoEngine::~VideoEngine()
{
    if (worker.joinable())
        worker.join();

    // Once joined, no worker can trigger again, so this drops any update still queued.
    cancelPendingUpdate();
}

VideoEngine& VideoEngine::getInstance()
{
    static VideoEngine engine (&VideoEngine::startGStreamer);
    return engine;
}

juce::String VideoEngine::startGStreamer()
{
    GError* gstError = nullptr;

    if (gst_init_check (nullptr, nullptr, &gstError) == TRUE)
        return {};

    const auto message = gstError != nullptr ? juce::String::fromUTF8 (gstError->message) : juce::String ("GStreamer is not available");
    g_clear_error (&gstError);
    return message;
}

void VideoEngine::start()
{
    if (state != State::idle)
        return;

    state = State::starting;
    startMs = juce::Time::getMillisecondCounterHiRes();
    worker = std::thread ([this]
    {
        // outcome is written before finished is set, so the message thread reads it only after it
        // sees finished.
        outcome = starter();
        finishedMs = juce::Time::getMillisecondCounterHiRes();
        finished = true;
        triggerAsyncUpdate();
    });
}

void VideoEngine::handleAsyncUpdate()
{
    // Only the first update after the worker finished publishes; later ones find the state already
    // moved on.
    if (! finished || state != State::starting)
        return;

    error = outcome;
    state = error.isEmpty() ? State::ready : State::failed;

    if (state == State::ready)
        spdlog::info ("Video engine started in {} ms", juce::roundToInt (finishedMs - startMs));
    else
        spdlog::warn ("Video engine failed: {}", error.toStdString());

    listeners.call ([this] (Listener& listener) { listener.videoEngineStarted (*this); });
}
