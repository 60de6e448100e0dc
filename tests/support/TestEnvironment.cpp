/*
 * Helpers that drive the JUCE message loop from a test and keep every file a test touches inside a
 * temporary HOME. waitUntil and pumpMessages run queued messages in small slices on the calling
 * thread. makeTemporaryHome should run before anything reads HOME or the XDG variables.
 * getTestHome and makeTempFolder then read HOME back from the environment.
 */
#include "tests/support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace zentrova::test
{
namespace
{
// Each pass runs the loop for at most this long before it checks the condition again, so the
// default 10000 ms wait checks about 2000 times.
constexpr int pumpSliceMs = 5;
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        // Once the deadline has passed, the condition is checked one last time, so a change that
        // landed in the final slice still counts.
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (pumpSliceMs);
    }

    return true;
}

void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

juce::File makeTemporaryHome()
{
    // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/zentrova-test-home-XXXXXX";
    const char* made = mkdtemp (pattern);

    // If no folder could be made, the tests would run against the real home, so the binary stops.
    if (made == nullptr)
        std::abort();

    setenv ("HOME", made, 1);
    setenv ("XDG_CONFIG_HOME", (juce::String (made) + "/.config").toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", (juce::String (made) + "/.local/share").toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", (juce::String (made) + "/.cache").toRawUTF8(), 1);
    // Unsetting the documents variable keeps a value inherited from the caller from pointing
    // outside the temporary home.
    unsetenv ("XDG_DOCUMENTS_DIR");
    return juce::File (made);
}

juce::File getTestHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File makeTempFolder (const juce::String& prefix)
{
    // The tmp subfolder and the new folder are created together; if the prefix's name is already
    // taken, a numbered name is chosen instead.
    auto folder = getTestHome().getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}
}
