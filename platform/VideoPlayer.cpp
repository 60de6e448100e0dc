#include "platform/VideoPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <spdlog/spdlog.h>

#include <deque>

namespace
{
/** How often the pipeline's messages are read on the message thread. */
constexpr int busPollMs = 20;

/** The framework's ARGB images lie in memory as blue, green, red, alpha on this machine. */
constexpr const char* frameCaps = "video/x-raw,format=BGRA";

/** playbin's GST_PLAY_FLAG_DOWNLOAD, declared by no installed header: the video is kept as it
    arrives in a temporary file of the user's cache folder, removed with the pipeline, so that a
    seek back to its start reads it from there instead of fetching it again. */
constexpr guint playbinDownloadFlag = 0x80;
}

/** The playbin and its frame sink; frames arrive on GStreamer's streaming thread. */
class VideoPlayer::Pipeline
{
public:
    Pipeline (VideoPlayer& ownerToTell, const juce::String& uri) : owner (ownerToTell)
    {
        playbin = gst_element_factory_make ("playbin", nullptr);
        auto* sink = gst_element_factory_make ("appsink", nullptr);
        auto* silence = gst_element_factory_make ("fakesink", nullptr);

        if (playbin == nullptr || sink == nullptr || silence == nullptr)
        {
            for (auto* element : { playbin, sink, silence })
                if (element != nullptr)
                    gst_object_unref (element);

            playbin = nullptr;
            return;
        }

        auto* caps = gst_caps_from_string (frameCaps);
        gst_app_sink_set_caps (GST_APP_SINK (sink), caps);
        gst_caps_unref (caps);
        gst_app_sink_set_max_buffers (GST_APP_SINK (sink), 2);
        gst_app_sink_set_drop (GST_APP_SINK (sink), TRUE);

        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &Pipeline::newSample;
        gst_app_sink_set_callbacks (GST_APP_SINK (sink), &callbacks, this, nullptr);

        guint flags = 0;
        g_object_get (playbin, "flags", &flags, nullptr);
        g_object_set (playbin, "uri", uri.toRawUTF8(), "video-sink", sink, "audio-sink", silence,
                      "flags", flags | playbinDownloadFlag, nullptr);
        bus = gst_element_get_bus (playbin);
        gst_bus_set_sync_handler (bus, &Pipeline::keepMessage, this, nullptr);
    }

    ~Pipeline()
    {
        if (playbin == nullptr)
            return;

        gst_element_set_state (playbin, GST_STATE_NULL);
        gst_bus_set_sync_handler (bus, nullptr, nullptr, nullptr);
        gst_object_unref (bus);
        gst_object_unref (playbin);

        for (auto* message : kept)
            gst_message_unref (message);
    }

    bool isValid() const { return playbin != nullptr; }

    /** Plays, or holds the video at its first frame when paused. */
    bool start (bool paused) { return gst_element_set_state (playbin, stateFor (paused)) != GST_STATE_CHANGE_FAILURE; }

    /** Plays or holds the video as asked, once the library has finished the change it is making:
        a change asked for while it finishes another can be lost, which left a video held for good
        when its tile was hidden and shown again while the video was on its way to playing. */
    void settle (bool paused)
    {
        GstState current = GST_STATE_VOID_PENDING;

        if (isSettled (current) && current != stateFor (paused))
            gst_element_set_state (playbin, stateFor (paused));
    }

    /** True once the video library holds the video, not while it is still getting there. */
    bool isHeld() const
    {
        GstState current = GST_STATE_VOID_PENDING;
        return isSettled (current) && current == GST_STATE_PAUSED;
    }

    /** Starts again from the beginning of what was fetched. A reply without a length is not
        kept for seeking: such a video is opened anew, going back through READY. */
    void rewind (bool paused)
    {
        const auto flags = (GstSeekFlags) (GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);

        if (gst_element_seek_simple (playbin, GST_FORMAT_TIME, flags, 0))
            return;

        gst_element_set_state (playbin, GST_STATE_READY);
        gst_element_set_state (playbin, stateFor (paused));
    }

    /** The next message that matters, or null. The caller unrefs it. */
    GstMessage* popMessage()
    {
        const juce::ScopedLock sl (messageLock);

        if (kept.empty())
            return nullptr;

        auto* message = kept.front();
        kept.pop_front();
        return message;
    }

    juce::Image takeFrame()
    {
        const juce::ScopedLock sl (frameLock);
        return std::exchange (latest, {});
    }

private:
    static GstState stateFor (bool paused) { return paused ? GST_STATE_PAUSED : GST_STATE_PLAYING; }

    /** No state change under way; gives the state the video is in. */
    bool isSettled (GstState& current) const
    {
        const auto result = gst_element_get_state (playbin, &current, nullptr, 0);
        return result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL;
    }

    /** Keeps the messages that matter and drops every message at the bus, on the thread that posts
        it: a pop from the bus on the message thread once blocked for good in a read of the bus's
        wake-up socket, whose count of pending wake-ups no longer matched it. */
    static GstBusSyncReply keepMessage (GstBus*, GstMessage* message, gpointer self)
    {
        if ((GST_MESSAGE_TYPE (message) & (GST_MESSAGE_EOS | GST_MESSAGE_ERROR)) != 0)
        {
            auto& pipeline = *static_cast<Pipeline*> (self);
            const juce::ScopedLock sl (pipeline.messageLock);
            pipeline.kept.push_back (gst_message_ref (message));
        }

        return GST_BUS_DROP;
    }

    static GstFlowReturn newSample (GstAppSink* sink, gpointer self)
    {
        auto* sample = gst_app_sink_pull_sample (sink);

        if (sample == nullptr)
            return GST_FLOW_OK;

        static_cast<Pipeline*> (self)->store (sample);
        gst_sample_unref (sample);
        return GST_FLOW_OK;
    }

    void store (GstSample* sample)
    {
        GstVideoInfo info;

        if (! gst_video_info_from_caps (&info, gst_sample_get_caps (sample)))
            return;

        GstVideoFrame mapped;

        if (! gst_video_frame_map (&mapped, &info, gst_sample_get_buffer (sample), GST_MAP_READ))
            return;

        const auto width = (int) GST_VIDEO_FRAME_WIDTH (&mapped);
        const auto height = (int) GST_VIDEO_FRAME_HEIGHT (&mapped);
        const auto stride = GST_VIDEO_FRAME_PLANE_STRIDE (&mapped, 0);
        const auto* pixels = static_cast<const juce::uint8*> (GST_VIDEO_FRAME_PLANE_DATA (&mapped, 0));

        juce::Image image (juce::Image::ARGB, width, height, false);
        {
            const juce::Image::BitmapData target (image, juce::Image::BitmapData::writeOnly);
            const auto rowBytes = (size_t) width * 4;

            for (int y = 0; y < height; ++y)
                memcpy (target.getLinePointer (y), pixels + (size_t) y * (size_t) stride, rowBytes);
        }

        gst_video_frame_unmap (&mapped);

        {
            const juce::ScopedLock sl (frameLock);
            latest = image;
        }

        owner.triggerAsyncUpdate();
    }

    VideoPlayer& owner;
    GstElement* playbin = nullptr;
    GstBus* bus = nullptr;
    juce::CriticalSection frameLock;
    juce::Image latest;
    juce::CriticalSection messageLock;
    std::deque<GstMessage*> kept;
};

VideoPlayer::VideoPlayer (VideoEngine& engineToUse) : engine (engineToUse)
{
    setOpaque (false);
}

VideoPlayer::~VideoPlayer()
{
    stop();
}

bool VideoPlayer::load (const juce::URL& newAddress)
{
    stop();
    framesShown = 0;
    loopsPlayed = 0;

    const auto scheme = newAddress.getScheme().toLowerCase();

    if (scheme != "http" && scheme != "https")
    {
        fail ("Only web addresses are played");
        return false;
    }

    address = newAddress;

    if (engine.getState() == VideoEngine::State::failed)
    {
        fail (engine.getError());
        return false;
    }

    if (engine.getState() == VideoEngine::State::ready)
    {
        open();
        return state != State::failed;
    }

    engine.addListener (this);
    engine.start();
    setState (State::waiting);
    return true;
}

void VideoPlayer::open()
{
    pipeline = std::make_unique<Pipeline> (*this, address.toString (true));

    if (! pipeline->isValid() || ! pipeline->start (paused))
    {
        fail ("The video could not be started");
        return;
    }

    setState (State::opening);
    startTimer (busPollMs);
}

void VideoPlayer::videoEngineStarted (VideoEngine& started)
{
    stopWaiting();

    if (state != State::waiting)
        return;

    if (started.getState() == VideoEngine::State::ready)
        open();
    else
        fail (started.getError());
}

void VideoPlayer::stopWaiting()
{
    engine.removeListener (this);
}

void VideoPlayer::stop()
{
    stopWaiting();
    stopTimer();
    pipeline.reset();
    cancelPendingUpdate();
    frame = {};

    if (state != State::failed)
        setState (State::empty);

    repaint();
}

void VideoPlayer::setPaused (bool shouldBePaused)
{
    if (paused == shouldBePaused)
        return;

    paused = shouldBePaused;

    if (pipeline != nullptr)
        pipeline->settle (paused);
}

bool VideoPlayer::isPaused() const
{
    return paused && (pipeline == nullptr || pipeline->isHeld());
}

juce::Image VideoPlayer::getCurrentFrame() const
{
    return frame;
}

void VideoPlayer::paint (juce::Graphics& g)
{
    if (frame.isValid())
        g.drawImage (frame, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void VideoPlayer::handleAsyncUpdate()
{
    if (pipeline == nullptr)
        return;

    auto next = pipeline->takeFrame();

    if (! next.isValid())
        return;

    frame = next;
    ++framesShown;
    setState (State::playing);
    repaint();
}

void VideoPlayer::timerCallback()
{
    readBusMessages();

    if (pipeline != nullptr)
        pipeline->settle (paused);
}

void VideoPlayer::readBusMessages()
{
    while (pipeline != nullptr)
    {
        auto* message = pipeline->popMessage();

        if (message == nullptr)
            return;

        if (GST_MESSAGE_TYPE (message) == GST_MESSAGE_EOS)
        {
            ++loopsPlayed;
            pipeline->rewind (paused);
            gst_message_unref (message);
            continue;
        }

        GError* gstError = nullptr;
        gst_message_parse_error (message, &gstError, nullptr);
        const auto text = gstError != nullptr ? juce::String (gstError->message) : juce::String ("The video could not be played");
        g_clear_error (&gstError);
        gst_message_unref (message);
        fail (text);
    }
}

void VideoPlayer::setState (State newState)
{
    if (newState == state)
        return;

    state = newState;

    if (onStateChange != nullptr)
        onStateChange();
}

void VideoPlayer::fail (const juce::String& message)
{
    spdlog::warn ("Video failed: {}", message.toStdString());
    stopWaiting();
    stopTimer();
    pipeline.reset();
    cancelPendingUpdate();
    error = message;
    setState (State::failed);
}
