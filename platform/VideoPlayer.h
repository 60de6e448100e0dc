#pragma once

#include "platform/VideoEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Plays a video from an http or https address into frames that it paints over its bounds, looping
    at the end, without sound. The video is fetched once: loops play from what was fetched.
    GStreamer's playbin decodes on its own threads; frames and state reach the component on the
    message thread. A video asked for while the video engine is still starting waits for it and
    opens once it is ready. Deleting the component stops the video and releases everything it
    held. */
class VideoPlayer : public juce::Component,
                    private juce::AsyncUpdater,
                    private juce::Timer,
                    private VideoEngine::Listener
{
public:
    enum class State
    {
        empty,     ///< nothing loaded
        waiting,   ///< the video engine is still starting; the video opens once it is ready
        opening,   ///< loading, no frame yet
        playing,   ///< frames arrive
        failed     ///< the address was refused or the video could not be played
    };

    explicit VideoPlayer (VideoEngine& engineToUse = VideoEngine::getInstance());
    ~VideoPlayer() override;

    /** Starts loading (starting the video engine first when nobody has) and plays as soon as the
        video opens. False when the address was refused at once; a failure found later shows as
        State::failed. */
    bool load (const juce::URL& address);

    /** Stops and releases the video; the component shows nothing afterwards. */
    void stop();

    /** A paused player holds its video where it is and decodes nothing more until it plays on; a
        video loaded while paused opens held at its start. Kept across loads. */
    void setPaused (bool shouldBePaused);
    /** Paused, and the video library holds the video, if one is open. */
    bool isPaused() const;

    State getState() const { return state; }
    juce::String getError() const { return error; }

    /** Frames shown since the last load. */
    int getFramesShown() const { return framesShown; }
    /** How often the video started again from its beginning. */
    int getLoopsPlayed() const { return loopsPlayed; }
    juce::Image getCurrentFrame() const;

    std::function<void()> onStateChange;

    void paint (juce::Graphics& g) override;

private:
    class Pipeline;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void readBusMessages();
    void videoEngineStarted (VideoEngine& started) override;
    void open();
    void stopWaiting();
    void setState (State newState);
    void fail (const juce::String& message);

    VideoEngine& engine;
    juce::URL address;
    std::unique_ptr<Pipeline> pipeline;
    juce::Image frame;
    State state = State::empty;
    juce::String error;
    int framesShown = 0;
    int loopsPlayed = 0;
    bool paused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPlayer)
};
