/*
 * Test helpers for update code. CapturedLog attaches a ring-buffer sink to spdlog's default logger
 * for its lifetime, so a test can read back recent log lines. FakeHelper writes a shell script
 * where the program expects its helper executable, so a test can see whether it was started and
 * with which arguments. The script finds its output path in an environment variable that
 * FakeHelper sets on construction and clears on destruction.
 */
#pragma once

#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zentrova::test
{
/** The lines logged through the default logger while it lives, as "level: message". */
class CapturedLog
{
public:
    /* Only the last 256 messages are kept; older ones drop out of the ring buffer and are missing
       from lines(). */
    static constexpr size_t capacity = 256;

    CapturedLog() { spdlog::default_logger()->sinks().push_back (sink); }

    ~CapturedLog()
    {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase (std::remove (sinks.begin(), sinks.end(), sink), sinks.end());
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;

        /* Each buffered message becomes a line such as "info: started", made from the level's name
           and the payload. The payload is copied by its size because it is a view, not a
           terminated string. */
        for (const auto& message : sink->last_raw())
            result.push_back (std::string (spdlog::level::to_string_view (message.level).data())
                              + ": " + std::string (message.payload.data(), message.payload.size()));

        return result;
    }

    bool contains (const std::string& line) const
    {
        const auto all = lines();
        return std::find (all.begin(), all.end(), line) != all.end();
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt> (capacity);
};

/** A stand-in for the helper executable beside the test program: a script that records its
    arguments, one per line, into a file of the test's choosing (named through the environment). */
class FakeHelper
{
public:
    explicit FakeHelper (const juce::String& interpreter = "/bin/sh")
    {
        setenv (outputVariable, recorded.getFullPathName().toRawUTF8(), 1);
        /* printf writes each argument on its own line into the .part file, and mv then renames it.
           The recorded file therefore appears only when complete, and waitForArguments never reads
           half a list. */
        script.replaceWithText ("#!" + interpreter + "\n"
                                "printf '%s\\n' \"$@\" > \"$" + outputVariable + ".part\"\n"
                                "mv \"$" + outputVariable + ".part\" \"$" + outputVariable + "\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }

    ~FakeHelper()
    {
        script.deleteFile();
        unsetenv (outputVariable);
    }

    static juce::File getLocation()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("ZentrovaHelper.exe");
    }

    bool wasStarted() const { return recorded.exists(); }

    juce::StringArray waitForArguments() const
    {
        /* Returns an empty array if the file does not appear within webWaitMs. trimEnd drops the
           final newline, so fromLines adds no empty last entry. */
        if (! waitUntil ([this] { return recorded.existsAsFile(); }, webWaitMs))
            return {};

        return juce::StringArray::fromLines (recorded.loadFileAsString().trimEnd());
    }

    juce::String getScriptText() const { return script.loadFileAsString(); }

private:
    static constexpr const char* outputVariable = "ZENTROVA_TEST_HELPER_ARGUMENTS";

    juce::File script = getLocation();
    juce::File recorded = makeTempFolder ("helper").getChildFile ("arguments.txt");
};
}
