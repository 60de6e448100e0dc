/*
 * Turns SIGTERM and SIGINT into a call of the handler on the message thread. The signal handler
 * only writes a byte to a pipe, and a watcher thread reads it and posts the handler through
 * callAsync. The destructor restores the earlier actions, sends a stop byte, joins the watcher and
 * closes the pipe.
 */
#include "platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace
{
constexpr int handledSignals[] = { SIGTERM, SIGINT };
constexpr char stopWatching = 0;
constexpr char quitRequested = 1;

// File-scope so the signal handler can reach them; only one instance may hold them.
int pipeFds[2] = { -1, -1 };
struct sigaction previous[2];

void onSignal (int)
{
    // write may change errno, which the interrupted code could be about to read.
    const auto savedErrno = errno;
    [[maybe_unused]] const auto ignored = ::write (pipeFds[1], &quitRequested, 1);
    errno = savedErrno;
}
}

QuitSignals::QuitSignals (std::function<void()> handler) : onQuit (std::move (handler))
{
    jassert (pipeFds[0] < 0);

    // On failure nothing is installed and no thread starts, so the destructor returns at its
    // joinable check.
    if (::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &action, &previous[i]);

    watcher = std::thread ([this] { watch(); });
}

QuitSignals::~QuitSignals()
{
    alive->store (false);

    if (! watcher.joinable())
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &previous[i], nullptr);

    [[maybe_unused]] const auto ignored = ::write (pipeFds[1], &stopWatching, 1);
    watcher.join();

    for (auto& fd : pipeFds)
    {
        ::close (fd);
        fd = -1;
    }
}

void QuitSignals::watch()
{
    for (;;)
    {
        pollfd entry { pipeFds[0], POLLIN, 0 };

        if (::poll (&entry, 1, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            return;
        }

        char byte = stopWatching;

        while (::read (pipeFds[0], &byte, 1) == 1)
        {
            if (byte == stopWatching)
                return;

            juce::MessageManager::callAsync ([this, guard = alive]
                                             {
                                                 if (guard->load() && onQuit)
                                                     onQuit();
                                             });
        }
    }
}
