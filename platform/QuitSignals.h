#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

/** Turns the session's SIGTERM and SIGINT into a call on the message thread, so that a logout or a
    Ctrl+C quits through the program's own quit path (the framework leaves SIGTERM unhandled, and the
    process would die without shutting down). One object at a time; the previous handlers come back
    when it goes. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

private:
    void watch();

    std::function<void()> onQuit;
    std::thread watcher;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
