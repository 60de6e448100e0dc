#pragma once

#include "tests/support/JuceGtest.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace zentrova::test
{
/** Default time a test waits for an event before it gives up. */
constexpr int defaultWaitMs = 10000;

/** How long a test waits for the first answer of a process outside it: a real web view's page (a
    new view starts the engine's own processes first, which has taken over 30 s on a machine busy
    with other builds), GStreamer's start, frames or change of state, a program or a helper that
    the test or the program started, and that process's end. Only a failing test waits this long.
    Set in tests/CMakeLists.txt, which hands it to the script tests too. */
constexpr int webWaitMs = ZENTROVA_TEST_WEB_WAIT_MS;

/** Pumps the JUCE message loop until the condition holds or the time-out passes.
    Returns whether the condition held. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = defaultWaitMs);

/** Runs the message loop once for whatever is already queued. */
void pumpMessages();

/** Points HOME and the XDG folders at a fresh temporary folder, so that every file the program
    touches lies inside it, and returns it; the caller removes it. */
juce::File makeTemporaryHome();

/** The temporary HOME folder that this test binary runs in; removed when the binary ends. */
juce::File getTestHome();

/** A fresh, empty folder inside the test HOME. */
juce::File makeTempFolder (const juce::String& prefix);
}
