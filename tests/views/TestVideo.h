#pragma once

#include <juce_core/juce_core.h>

namespace zentrova::test
{
/** A short video of a moving ball (Motion JPEG in AVI, 20 frames), made with GStreamer's test
    source; empty when it could not be made. */
juce::MemoryBlock makeTestVideo();
}
