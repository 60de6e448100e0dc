#include "platform/VideoEngine.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

/** A start held longer than this goes on by itself, so that a start made on the message thread
    fails the test instead of hanging it. */
constexpr int holdLimitMs = 60000;

/** Hears the engine, and whether it heard it on the message thread. */
class StartRecorder : public VideoEngine::Listener
{
public:
    void videoEngineStarted (VideoEngine& engine) override
    {
        ++calls;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        stateHeard = engine.getState();
    }

    int calls = 0;
    bool onMessageThread = false;
    VideoEngine::State stateHeard = VideoEngine::State::idle;
};

/** An engine whose start waits until the test releases it; the worker is released before the
    engine waits for it, also when a test fails early. */
struct HeldEngine
{
    explicit HeldEngine (juce::String outcomeToGive)
        : outcome (std::move (outcomeToGive)),
          engine ([this]
                  {
                      ++starts;
                      onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                      release.wait (holdLimitMs);
                      return outcome;
                  })
    {
    }

    ~HeldEngine() { release.signal(); }

    juce::String outcome;
    juce::WaitableEvent release;
    std::atomic<int> starts { 0 };
    std::atomic<bool> onMessageThread { true };
    VideoEngine engine;
};
}

TEST (VideoEngineTest, StartsOnceOnAWorkerAndTellsItsListenersOnTheMessageThread)
{
    const struct
    {
        const char* outcome;
        VideoEngine::State state;
    } cases[] = { { "", VideoEngine::State::ready }, { "no plug-ins", VideoEngine::State::failed } };

    for (const auto& c : cases)
    {
        HeldEngine held (c.outcome);
        StartRecorder recorder;
        held.engine.addListener (&recorder);
        EXPECT_EQ (held.engine.getState(), VideoEngine::State::idle);

        held.engine.start();
        held.engine.start();
        EXPECT_EQ (held.engine.getState(), VideoEngine::State::starting) << "the message thread goes on while the library starts";
        ASSERT_TRUE (waitUntil ([&] { return held.starts == 1; })) << c.outcome;
        EXPECT_EQ (held.engine.getState(), VideoEngine::State::starting);
        EXPECT_EQ (recorder.calls, 0);

        held.release.signal();
        ASSERT_TRUE (waitUntil ([&] { return recorder.calls == 1; })) << c.outcome;
        EXPECT_FALSE (held.onMessageThread) << "started on a worker";
        EXPECT_TRUE (recorder.onMessageThread);
        EXPECT_EQ (recorder.stateHeard, c.state);
        EXPECT_EQ (held.engine.getState(), c.state);
        EXPECT_EQ (held.engine.getError(), c.outcome);

        held.engine.start();
        zentrova::test::pumpMessages();
        EXPECT_EQ (held.starts, 1) << "the library starts once";
        EXPECT_EQ (recorder.calls, 1);
        held.engine.removeListener (&recorder);
    }
}

TEST (VideoEngineTest, TheProcessEngineStartsGStreamer)
{
    auto& engine = VideoEngine::getInstance();
    engine.start();
    ASSERT_TRUE (waitUntil ([&] { return engine.getState() != VideoEngine::State::starting; }, webWaitMs));
    EXPECT_EQ (engine.getState(), VideoEngine::State::ready) << engine.getError();
    EXPECT_EQ (VideoEngine::startGStreamer(), "");
}
