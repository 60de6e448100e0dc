#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

/** The video library, started once per process on a worker thread. Its first start for a user, or
    after the system's plug-ins changed, builds the plug-in registry, which takes up to seconds on a
    busy machine: the message thread never waits for it. A player asks whether the engine is ready
    and otherwise hears so on the message thread once it is. */
class VideoEngine : private juce::AsyncUpdater
{
public:
    enum class State
    {
        idle,      ///< not asked to start yet
        starting,  ///< the worker is starting the library
        ready,     ///< videos can be opened
        failed     ///< the library could not start; getError says why
    };

    /** Starts the library on the worker: an error text, empty when it started. */
    using Starter = std::function<juce::String()>;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** On the message thread, once the engine is ready or has failed. */
        virtual void videoEngineStarted (VideoEngine& engine) = 0;
    };

    explicit VideoEngine (Starter starterToUse);

    /** Waits for the worker: the library's start cannot be broken off. */
    ~VideoEngine() override;

    /** The process's engine, over GStreamer. */
    static VideoEngine& getInstance();

    /** Starts GStreamer; returns its error text, empty when it started. Safe on any thread, and
        cheap once it has started. */
    static juce::String startGStreamer();

    /** Starts the worker; later calls do nothing. Message thread. */
    void start();

    /** Message thread. Ready or failed only once the listeners have been told. */
    State getState() const { return state; }
    juce::String getError() const { return error; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void handleAsyncUpdate() override;

    Starter starter;
    std::thread worker;
    /** Written by the worker before it sets finished. */
    juce::String outcome;
    double startMs = 0;
    std::atomic<double> finishedMs { 0 };
    std::atomic<bool> finished { false };
    State state = State::idle;
    juce::String error;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (VideoEngine)
};
