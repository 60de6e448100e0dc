/*
 * Runs the demo store as a child process asking for port 0 plus any extra arguments, and reads its
 * standard output on a background thread into a mutex-guarded string. The port is learned from the
 * output line that starts with the port prefix. The constructor starts the process and the
 * destructor stops it. Pause and resume signal the child, found under /proc by its parent id and
 * exact command line. getOrigin is only meaningful after waitUntilListening succeeds.
 */
#include "tests/demo/DemoStoreProcess.h"

#include "tests/support/TestEnvironment.h"

#include <signal.h>
#include <unistd.h>

namespace zentrova::test
{
namespace
{
constexpr const char* portLinePrefix = "[demo store] port ";
}

DemoStoreProcess::DemoStoreProcess (const juce::StringArray& extraArguments)
    : arguments { ZENTROVA_DEMO_STORE_PATH, "--port", "0" }
{
    // Extra arguments follow the fixed ones, and findProcessId matches this exact list.
    arguments.addArray (extraArguments);
    start();
}

DemoStoreProcess::~DemoStoreProcess()
{
    stop();
}

void DemoStoreProcess::start()
{
    if (process.start (arguments, juce::ChildProcess::wantStdOut))
        reader = std::thread ([this] { collectOutput(); });
}

void DemoStoreProcess::stop()
{
    // Killing first ends the reader's blocking read, so the join can return.
    process.kill();

    if (reader.joinable())
        reader.join();
}

void DemoStoreProcess::restart()
{
    stop();
    {
        const std::lock_guard<std::mutex> guard (lock);
        output.clear();
    }
    // Until waitUntilListening reads the new port line, getOrigin reports port 0.
    port = 0;
    start();
}

void DemoStoreProcess::collectOutput()
{
    char buffer[1];

    // The loop ends once a read yields anything but one byte, as when the process exits. Each byte
    // becomes the character of that code, so 0x41 becomes 'A'.
    while (process.readProcessOutput (buffer, 1) == 1)
    {
        const std::lock_guard<std::mutex> guard (lock);
        output += juce::String::charToString ((juce::juce_wchar) (unsigned char) buffer[0]);
    }
}

bool DemoStoreProcess::pause()
{
    return signal (SIGSTOP);
}

bool DemoStoreProcess::resume()
{
    return signal (SIGCONT);
}

bool DemoStoreProcess::signal (int number) const
{
    const auto processId = findProcessId();
    // findProcessId gives -1 when no match is found, so kill is then never called.
    return processId > 0 && ::kill (processId, number) == 0;
}

// The framework's child process keeps its process id to itself; the store's command line, which
// names a folder of this test, tells it among the children.
pid_t DemoStoreProcess::findProcessId() const
{
    juce::MemoryOutputStream commandLine;

    for (const auto& argument : arguments)
    {
        commandLine << argument;
        // In /proc, cmdline ends each argument with a zero byte, so "a", "b" is written as a\0b\0.
        commandLine.writeByte (0);
    }

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        if (! folder.getFileName().containsOnly ("0123456789"))
            continue;

        juce::MemoryBlock written;
        folder.getChildFile ("cmdline").loadFileAsData (written);
        const auto status = folder.getChildFile ("status").loadFileAsString();
        // A missing PPid line reads as 0, which never equals this process's id.
        const auto parent = status.fromFirstOccurrenceOf ("PPid:", false, false).trimStart().getIntValue();

        if (parent == getpid() && written == commandLine.getMemoryBlock())
            return (pid_t) folder.getFileName().getIntValue();
    }

    return -1;
}

bool DemoStoreProcess::waitUntilListening()
{
    const auto portLine = [this]
    {
        for (const auto& line : getOutputLines())
            if (line.startsWith (portLinePrefix))
                return line;

        return juce::String();
    };

    // A program that ended says nothing more: a failing test need not wait on.
    if (! waitUntil ([&] { return portLine().isNotEmpty() || ! process.isRunning(); }, webWaitMs) || portLine().isEmpty())
        return false;

    // "[demo store] port 8123" gives 8123; text that is not a number gives 0, so false is
    // returned.
    port = portLine().fromFirstOccurrenceOf (portLinePrefix, false, false).getIntValue();
    return port > 0;
}

bool DemoStoreProcess::waitUntilEnded()
{
    if (! waitUntil ([this] { return ! process.isRunning(); }, webWaitMs))
        return false;

    // The output ends with the program, so its last line is read once this returns.
    if (reader.joinable())
        reader.join();

    return true;
}

int DemoStoreProcess::getExitCode()
{
    return (int) process.getExitCode();
}

juce::String DemoStoreProcess::getOrigin() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

juce::StringArray DemoStoreProcess::getOutputLines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Only text before the last newline is split, so a partly written line is left out, and output
    // with no newline gives no lines.
    return juce::StringArray::fromLines (output.upToLastOccurrenceOf ("\n", false, false));
}
}
