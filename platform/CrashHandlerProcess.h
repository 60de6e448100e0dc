#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** The crash handler executable, run beside the program. Its standard input is one end of a local
    socket: a byte on it asks for an immediate send, and the end of the stream (this process closed
    it, or died) asks for a last pass before the handler exits. The handler lives in a process group
    of its own so that a terminal's interrupt does not end it before that last pass. */
class CrashHandlerProcess
{
public:
    CrashHandlerProcess() = default;

    /** Closes the channel; a handler still running is reaped in the background. */
    ~CrashHandlerProcess();

    /** Starts the executable with the arguments (an argument vector, no shell). Returns an error
        text, empty on success. */
    juce::String start (const juce::File& executable, const juce::StringArray& arguments);

    /** Asks the handler to look for new reports now. Never blocks. */
    void notify();

    /** Tells the handler to send what is pending and exit. */
    void closeChannel();

    /** Whether the handler has ended (and reaps it). */
    bool hasExited();

    pid_t getProcessId() const { return processId; }

private:
    pid_t processId = 0;
    int channel = -1;
    bool reaped = false;

    JUCE_DECLARE_NON_COPYABLE (CrashHandlerProcess)
};
