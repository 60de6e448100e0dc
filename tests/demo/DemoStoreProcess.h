#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <sys/types.h>
#include <thread>

namespace zentrova::test
{
/** The demo store program running for one test: started on port 0, its port read from the line
    it marks as its port line, its output collected on a thread of its own (so a full pipe never stalls it), and
    killed when this object goes. */
class DemoStoreProcess
{
public:
    explicit DemoStoreProcess (const juce::StringArray& extraArguments = {});
    ~DemoStoreProcess();

    /** Ends the program at once, as a crash would, and starts it again with the same arguments on a
        new port; waitUntilListening then reads that port. The output starts empty again. */
    void restart();

    /** Ends the program at once, as a crash would: its port refuses every connection from then on. */
    void stop();

    /** Holds the program still, as a store that takes requests and never answers them: its port
        takes connections, and nothing comes back until resume. False when it does not run. */
    bool pause();
    bool resume();

    /** Waits for the port line; false when the program ended or did not say its port. */
    bool waitUntilListening();

    /** Waits until the program ends and every line it wrote is read; false when it still runs. */
    bool waitUntilEnded();
    /** The program's exit status, once it ended. */
    int getExitCode();

    int getPort() const { return port; }
    /** "http://127.0.0.1:<port>" */
    juce::String getOrigin() const;
    /** Every whole line the program wrote so far (a line still being written is left out). */
    juce::StringArray getOutputLines() const;

private:
    void start();
    /** The program's process: a child of this one whose command line is exactly its arguments;
        -1 when none runs. */
    pid_t findProcessId() const;
    /** False when the program does not run. */
    bool signal (int number) const;
    void collectOutput();

    juce::StringArray arguments;
    juce::ChildProcess process;
    std::thread reader;
    mutable std::mutex lock;
    juce::String output;
    int port = 0;
};
}
