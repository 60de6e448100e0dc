/*
 * Builds a short test video by running a GStreamer pipeline that encodes the moving-ball test
 * pattern as Motion JPEG into an AVI file in a temporary folder, then reads that file back into
 * memory.
 */
#include "tests/views/TestVideo.h"

#include "tests/support/TestEnvironment.h"

#include <gst/gst.h>

namespace zentrova::test
{
juce::MemoryBlock makeTestVideo()
{
    gst_init (nullptr, nullptr);
    const auto file = makeTempFolder ("video").getChildFile ("ball.avi");
    const auto description = "videotestsrc num-buffers=20 pattern=ball ! video/x-raw,width=64,height=48,framerate=20/1"
                             " ! jpegenc ! avimux ! filesink location=" + file.getFullPathName();

    auto* pipeline = gst_parse_launch (description.toRawUTF8(), nullptr);

    // A description that fails to parse gives an empty block.
    if (pipeline == nullptr)
        return {};

    gst_element_set_state (pipeline, GST_STATE_PLAYING);
    auto* bus = gst_element_get_bus (pipeline);
    const auto makeTimeout = (GstClockTime) webWaitMs * GST_MSECOND;
    // Waits at most webWaitMs for the end of the stream or an error; on a timeout the message is
    // null.
    auto* message = gst_bus_timed_pop_filtered (bus, makeTimeout, (GstMessageType) (GST_MESSAGE_EOS | GST_MESSAGE_ERROR));

    if (message != nullptr)
        gst_message_unref (message);

    gst_element_set_state (pipeline, GST_STATE_NULL);
    gst_object_unref (bus);
    gst_object_unref (pipeline);

    juce::MemoryBlock video;
    // Reads whatever the file holds; if the file was never written, the block stays empty.
    file.loadFileAsData (video);
    return video;
}
}
