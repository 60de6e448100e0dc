#pragma once

#include "tests/support/FakeServer.h"

#include <atomic>
#include <chrono>
#include <future>

namespace zentrova::test
{
/** Holds a fake server's reply back until the test opens the gate, so that an answer can be made
    to arrive after the program moved on. Open it before the server ends. */
class ReplyGate
{
public:
    static constexpr std::chrono::seconds longestHold { 10 };

    FakeServer::Handler hold (FakeReply reply)
    {
        return [this, reply] (const RecordedRequest&)
        {
            arrived = true;
            opened.wait_for (longestHold);
            return reply;
        };
    }

    void open() { release.set_value(); }

    std::atomic<bool> arrived { false };

private:
    std::promise<void> release;
    std::shared_future<void> opened = release.get_future().share();
};
}
