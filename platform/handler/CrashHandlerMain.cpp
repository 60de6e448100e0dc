// The crash handler. Started by the program with "--database <folder> --dsn <dsn>" and one end of a
// local socket as its standard input. It sends the envelopes in the database folder to the DSN's
// service: at start (reports of earlier runs), when the program writes a byte on the socket, and
// every few seconds while envelopes are kept. When the socket closes (the program ended or
// crashed) it makes a last pass and exits. An envelope is deleted only after a 2xx answer.

#include "platform/CrashDsn.h"
#include "platform/EnvelopeUploader.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace
{
constexpr int passPeriodMs = 5000;
constexpr int maximumRetryDelayMs = 5 * 60 * 1000;
constexpr int wakeBufferBytes = 64;
constexpr int usageError = 2;

enum class Wake
{
    timeout,
    notified,
    channelClosed
};

Wake waitOnChannel (int timeoutMs)
{
    pollfd channel { STDIN_FILENO, POLLIN, 0 };
    const auto ready = ::poll (&channel, 1, timeoutMs);

    if (ready == 0 || (ready < 0 && errno == EINTR))
        return Wake::timeout;

    if (ready < 0)
        return Wake::channelClosed;

    char buffer[wakeBufferBytes];
    const auto received = ::read (STDIN_FILENO, buffer, sizeof (buffer));

    if (received > 0 || (received < 0 && errno == EINTR))
        return Wake::notified;

    return Wake::channelClosed;
}

juce::String argumentAfter (const juce::StringArray& arguments, const juce::String& name)
{
    const auto index = arguments.indexOf (name);
    return index >= 0 ? arguments[index + 1] : juce::String();
}

int run (EnvelopeUploader& uploader)
{
    auto delayMs = passPeriodMs;

    for (;;)
    {
        const auto outcome = uploader.sendPending();
        delayMs = outcome.kept == 0 ? passPeriodMs : std::min (delayMs * 2, maximumRetryDelayMs);

        if (waitOnChannel (delayMs) == Wake::channelClosed)
            break;
    }

    uploader.sendPending();
    return 0;
}
}

int main (int argc, char* argv[])
{
    std::signal (SIGPIPE, SIG_IGN);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto database = argumentAfter (arguments, "--database");
    const CrashDsn dsn (argumentAfter (arguments, "--dsn"));

    if (! juce::File::isAbsolutePath (database))
        return usageError;

    // Without a service there is nothing to do: reports stay in the folder for a run that has one.
    if (! dsn.isValid())
        return 0;

    EnvelopeUploader uploader (juce::File (database), dsn);
    return run (uploader);
}
