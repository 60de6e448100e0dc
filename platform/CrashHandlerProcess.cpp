/*
 * Runs the crash handler as a child process and talks to it over a socket passed as its standard
 * input. notify sends a wake byte, closeChannel ends the stream, and hasExited reaps the child
 * only once.
 */
#include "platform/CrashHandlerProcess.h"

#include "platform/SocketChild.h"
#include "platform/SystemError.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

CrashHandlerProcess::~CrashHandlerProcess()
{
    // Closing the channel first lets the handler see the end of the stream and finish its work. A
    // detached thread then reaps the child, so the destructor never blocks.
    closeChannel();

    if (processId > 0 && ! hasExited())
    {
        const auto pid = processId;
        std::thread ([pid] { ::waitpid (pid, nullptr, 0); }).detach();
    }
}

juce::String CrashHandlerProcess::start (const juce::File& executable, const juce::StringArray& arguments)
{
    const auto path = executable.getFullPathName();
    juce::StringArray argv (path);
    argv.addArray (arguments);

    const auto started = SocketChild::spawn (path.toRawUTF8(), argv, STDIN_FILENO, true);

    if (started.failure == SocketChild::Failure::socket)
        return "Failed to create the crash handler channel: " + getErrorText (started.error).trimEnd();

    if (started.failure == SocketChild::Failure::start)
        return "Failed to start the crash handler: " + getErrorText (started.error).trimEnd();

    processId = started.processId;
    channel = started.socket;
    return {};
}

void CrashHandlerProcess::notify()
{
    if (channel < 0)
        return;

    const char wake = 1;
    ::send (channel, &wake, sizeof (wake), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void CrashHandlerProcess::closeChannel()
{
    if (channel >= 0)
        ::close (channel);

    channel = -1;
}

bool CrashHandlerProcess::hasExited()
{
    if (processId <= 0 || reaped)
        return true;

    reaped = ::waitpid (processId, nullptr, WNOHANG) == processId;
    return reaped;
}
