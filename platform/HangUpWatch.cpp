#include "platform/HangUpWatch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

void HangUpWatch::endProcessOnHangUp (int socketFd, int status, void (*lastStep)())
{
    std::thread ([socketFd, status, lastStep]
    {
        // A hang-up and an error are reported whatever is asked for; asking for no input keeps the
        // watch asleep while messages arrive.
        pollfd watched { socketFd, POLLRDHUP, 0 };

        while (::poll (&watched, 1, -1) < 0 && errno == EINTR)
        {
        }

        lastStep();
        _exit (status);
    }).detach();
}
