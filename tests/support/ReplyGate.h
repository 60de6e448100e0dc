#pragma once

#include "tests/support/FakeServer.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace zentrova::test
{
/** Holds a fake server's reply back until the test opens the gate, so that an answer can be made
    to arrive after the program moved on. The server's handlers share the gate's state, so a request
    that arrives after the test let go of the gate finds it as the test left it. Open it before the
    server ends, which otherwise waits out the longest hold. */
class ReplyGate
{
    struct State
    {
        std::atomic<bool> arrived { false };
        std::atomic<bool> answered { false };
        std::promise<void> release;
        std::shared_future<void> opened = release.get_future().share();
    };

    const std::shared_ptr<State> state = std::make_shared<State>();

public:
    static constexpr std::chrono::seconds longestHold { 10 };

    FakeServer::Handler hold (FakeReply reply)
    {
        return [shared = state, reply] (const RecordedRequest&)
        {
            shared->arrived = true;
            shared->opened.wait_for (longestHold);
            shared->answered = true;
            return reply;
        };
    }

    /** Once. */
    void open() { state->release.set_value(); }

    std::atomic<bool>& arrived = state->arrived;
    /** The held reply went out: the test opened the gate, or the longest hold passed. */
    std::atomic<bool>& answered = state->answered;
};
}
