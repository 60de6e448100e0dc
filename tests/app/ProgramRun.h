#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace zentrova::test
{
/** The built program, started as a user would start it: its own process, a HOME of the test's and
    the store addresses pointed at a fake server. */
class ProgramRun
{
public:
    /** A process that the program started. */
    struct Child
    {
        pid_t pid = -1;
        juce::StringArray arguments;
    };

    /** The environment variables are added to (or replace) the test's own. */
    ProgramRun (const juce::File& home, const std::map<std::string, std::string>& environment);
    ~ProgramRun();

    /** Starts without the variable in its environment, also when the test has it. */
    void unsetVariable (const std::string& name) { unset.push_back (name); }

    /** Starts the program with the given arguments; false when it could not be started. */
    bool start (const juce::StringArray& arguments = {});

    /** Sends the signal; the program should quit through its own quit path. */
    void signal (int signalNumber);

    /** Waits for the program to end; its exit code, or -1 when it died of a signal or did not end
        within the time-out (it is then killed). */
    int waitForExit (int timeoutMs);

    bool isRunning();
    pid_t getProcessId() const { return pid; }

    /** The program's child processes as the system lists them now. */
    std::vector<Child> findChildren() const { return findChildrenOf (pid); }

    /** The child processes of any process. */
    static std::vector<Child> findChildrenOf (pid_t parent);

    /** False once the process ended, also while it waits to be reaped. */
    static bool isProcessRunning (pid_t processId);

    juce::File getDataFolder() const;
    juce::String readLog() const;
    /** What the last start wrote to its standard error, less the banner of a debug build of the
        framework. */
    juce::String readErrorOutput() const;
    /** What the last start wrote to its standard output. */
    juce::String readOutput() const;
    juce::String readSetting (const juce::String& key) const;

    static juce::File getProgram();

    /** Leaves a signed-in account in HOME's settings file, as a run without a keyring stores it. */
    static bool writeStoredSignIn (const juce::File& home, const juce::String& token, const juce::String& email);

private:
    const juce::File home;
    std::map<std::string, std::string> environment;
    std::vector<std::string> unset;
    const juce::File errorOutput;
    const juce::File output;
    pid_t pid = -1;
    int exitStatus = -1;
};
}
