/*
 * Starts an application with fork and execv and confirms the exec through a close-on-exec pipe.
 * The argument vector is built before the fork. The child resets its signal state, marks inherited
 * descriptors close-on-exec, and writes its errno to the pipe only if execv fails. The parent
 * waits a bounded time: end of file means the exec replaced the child, an errno means it failed,
 * and silence means the child is killed and reaped.
 */
#include "supdate/LaunchApplication.h"

#include "platform/SystemError.h"
#include "supdate/Diagnostics.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace supdate
{
namespace
{
constexpr int firstInheritableDescriptor = 3;
constexpr int execFailedExitCode = 127;
constexpr const char* timeoutText = "timeout";

/** The argument vector, built before the fork: the child may only call async-signal-safe functions. */
class ArgumentVector
{
public:
    ArgumentVector (const juce::File& application, const juce::StringArray& arguments)
    {
        storage.push_back (application.getFullPathName().toStdString());

        for (const auto& argument : arguments)
            storage.push_back (argument.toStdString());

        // Pointers are taken only after every string is stored, so no later push_back can move the
        // texts they point into.
        for (auto& text : storage)
            pointers.push_back (text.data());

        pointers.push_back (nullptr);
    }

    const char* path() const { return storage.front().c_str(); }
    // execv takes non-const pointers but does not change the texts, so the cast only fits its
    // signature.
    char* const* argv() const { return const_cast<char* const*> (pointers.data()); }

private:
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

juce::String errorText (int code)
{
    return getErrorText (code).trim();
}

/** Runs in the forked child: only async-signal-safe calls. Reports a failed exec's errno over the
    pipe, whose close-on-exec end tells the parent that the exec succeeded. */
[[noreturn]] void runChild (const ArgumentVector& vector, int reportFd)
{
    sigset_t none;
    sigemptyset (&none);
    // A forked child inherits the parent's signal mask and ignored signals, and execv keeps both.
    // Resetting them here lets the application start with an empty mask and the default SIGPIPE
    // handling.
    sigprocmask (SIG_SETMASK, &none, nullptr);
    signal (SIGPIPE, SIG_DFL);

    // The helper gets no descriptor of ours but the standard three.
    close_range (firstInheritableDescriptor, ~0U, CLOSE_RANGE_CLOEXEC);

    execv (vector.path(), vector.argv());

    const int code = errno;
    [[maybe_unused]] const auto written = write (reportFd, &code, sizeof (code));
    // _exit skips exit handlers and stdio flushing, which would otherwise repeat the parent's work
    // inside the child.
    _exit (execFailedExitCode);
}

void endProcess (pid_t pid)
{
    // Waiting after the kill reaps the child, so it does not stay behind as a zombie.
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}

/** Waits for the child's report: 0 when the exec succeeded, the exec's errno when it failed, or -1
    when nothing arrived in time. */
int waitForExec (int readFd)
{
    pollfd entry { readFd, POLLIN, 0 };
    int ready = 0;

    do
        ready = poll (&entry, 1, launchConfirmTimeoutMs);
    while (ready < 0 && errno == EINTR);

    if (ready <= 0)
        return -1;

    int code = 0;
    ssize_t count = 0;

    do
        count = read (readFd, &code, sizeof (code));
    while (count < 0 && errno == EINTR);

    // A read of 0 bytes means every write end has closed, which happens when execv succeeded, so
    // it counts as success.
    return count == (ssize_t) sizeof (code) ? code : 0;
}

juce::String spawn (const ArgumentVector& vector)
{
    int fds[2];

    if (pipe2 (fds, O_CLOEXEC) != 0)
        return "Failed to create process: " + getLastErrorText().trim();

    const auto pid = fork();

    if (pid == 0)
        runChild (vector, fds[1]);

    // errno is saved before close can change it.
    const auto forkError = errno;
    // The parent's write end must close before the wait: only then does the pipe reach end of file
    // when the child's copy closes on exec.
    close (fds[1]);

    if (pid < 0)
    {
        close (fds[0]);
        return "Failed to create process: " + errorText (forkError);
    }

    logInfo ("Waiting for input");
    const auto result = waitForExec (fds[0]);
    close (fds[0]);

    if (result < 0)
    {
        endProcess (pid);
        return juce::String ("Failed to wait for input: ") + timeoutText;
    }

    if (result > 0)
    {
        // After reporting, the child has already exited with 127, so this wait returns promptly
        // and reaps it.
        waitpid (pid, nullptr, 0);
        return "Failed to create process: " + errorText (result);
    }

    logInfo ("Input ready, process is launched");
    return {};
}
}

juce::String quoteArgument (const juce::String& text)
{
    auto quoted = text;

    if (! quoted.startsWithChar ('"'))
        quoted = "\"" + quoted;

    // A quote is added only at an end that lacks one, so a text starting with a quote before abc
    // gets only a closing quote. The length check covers a lone quote, which both starts and ends
    // with one but still gets a second; the empty text ends up as two quotes.
    if (! quoted.endsWithChar ('"') || quoted.length() == 1)
        quoted += "\"";

    return quoted;
}

juce::String describeCommandLine (const juce::File& application, const juce::StringArray& arguments)
{
    auto line = quoteArgument (application.getFullPathName());

    for (const auto& argument : arguments)
        line += " " + quoteArgument (argument);

    return line;
}

juce::String launchApplication (const juce::File& application, const juce::StringArray& arguments)
{
    if (application.getFullPathName().isEmpty() || ! application.exists())
        return "Application to launch doesn't exist";

    logInfo ("Launching application: " + describeCommandLine (application, arguments));
    return spawn (ArgumentVector (application, arguments));
}

juce::String getLastErrorText()
{
    return ::getLastErrorText();
}
}
