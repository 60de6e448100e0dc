#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <map>
#include <string>

namespace zentrova::test
{
/** The built program, started as a user would start it: its own process, a HOME of the test's and
    the store addresses pointed at a fake server. */
class ProgramRun
{
public:
    /** The environment variables are added to (or replace) the test's own. */
    ProgramRun (const juce::File& home, const std::map<std::string, std::string>& environment);
    ~ProgramRun();

    /** Starts the program with the given arguments; false when it could not be started. */
    bool start (const juce::StringArray& arguments = {});

    /** Sends the signal; the program should quit through its own quit path. */
    void signal (int signalNumber);

    /** Waits for the program to end; its exit code, or -1 when it died of a signal or did not end
        within the time-out (it is then killed). */
    int waitForExit (int timeoutMs);

    bool isRunning();

    juce::File getDataFolder() const;
    juce::String readLog() const;
    juce::String readSetting (const juce::String& key) const;

    static juce::File getProgram();

private:
    const juce::File home;
    std::map<std::string, std::string> environment;
    pid_t pid = -1;
    int exitStatus = -1;
};
}
