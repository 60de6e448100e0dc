#include "platform/WebViewProcess.h"

#include "platform/SocketChild.h"
#include "platform/WebViewHelper.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace
{
/** A helper that has not ended this long after its socket closed is killed. */
constexpr std::chrono::milliseconds defaultEndGrace { 5000 };
std::atomic<std::chrono::milliseconds::rep> endGraceMs { defaultEndGrace.count() };
constexpr std::chrono::milliseconds reapInterval { 20 };

/** This very program, also when its file was replaced since it started. */
constexpr const char* ownExecutable = "/proc/self/exe";

/** Waits for the helper in the background, so that neither the message thread nor shutdown ever
    waits for it; the process is ours until reaped, so the kill can reach no other. */
void reapInBackground (pid_t processId)
{
    std::thread ([processId, grace = WebViewProcess::getEndGrace()]
    {
        const auto deadline = std::chrono::steady_clock::now() + grace;

        while (std::chrono::steady_clock::now() < deadline)
        {
            const auto result = ::waitpid (processId, nullptr, WNOHANG);

            if (result == processId || (result < 0 && errno != EINTR))
                return;

            std::this_thread::sleep_for (reapInterval);
        }

        ::kill (processId, SIGKILL);

        while (::waitpid (processId, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
}

void closeFd (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}
}

/** Where the reading thread's messages go. Touched only on the message thread: the object's
    destructor empties it, and every message posted before that finds it empty. */
struct WebViewProcess::Delivery
{
    MessageHandler handler;
};

WebViewProcess::WebViewProcess (const juce::StringArray& helperArguments, MessageHandler handler)
    : delivery (std::make_shared<Delivery>())
{
    delivery->handler = std::move (handler);

    if (! start (helperArguments))
    {
        post ({ endedKind, {}, {} });
        return;
    }

    reader = std::thread ([this] { readMessages(); });
}

WebViewProcess::~WebViewProcess()
{
    delivery->handler = nullptr;

    if (reader.joinable())
    {
        const char wake = 0;

        while (::write (wakeWrite, &wake, 1) < 0 && errno == EINTR)
        {
        }

        reader.join();
    }

    channel.reset();
    closeFd (wakeRead);
    closeFd (wakeWrite);

    if (processId > 0)
        reapInBackground (processId);
}

bool WebViewProcess::start (const juce::StringArray& helperArguments)
{
    int wake[2];

    if (::pipe2 (wake, O_CLOEXEC) != 0)
        return false;

    wakeRead = wake[0];
    wakeWrite = wake[1];

    juce::StringArray argv (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    argv.addArray (helperArguments);

    const auto started = SocketChild::spawn (ownExecutable, argv, WebViewHelper::socketFd, false);

    if (started.failure != SocketChild::Failure::none)
        return false;

    channel = std::make_unique<WebViewChannel> (started.socket);
    processId = started.processId;
    return true;
}

void WebViewProcess::setEndGrace (std::chrono::milliseconds grace)
{
    endGraceMs = grace.count();
}

std::chrono::milliseconds WebViewProcess::getEndGrace()
{
    return std::chrono::milliseconds (endGraceMs.load());
}

bool WebViewProcess::send (const WebViewChannel::Message& message)
{
    return processId > 0 && channel != nullptr && channel->send (message);
}

void WebViewProcess::readMessages()
{
    pollfd fds[] = { { channel->getFd(), POLLIN, 0 }, { wakeRead, POLLIN, 0 } };

    for (;;)
    {
        const auto ready = ::poll (fds, 2, -1);

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready < 0 || fds[1].revents != 0)
            return;

        std::vector<WebViewChannel::Message> messages;
        const bool open = channel->receive (messages);

        for (auto& message : messages)
            post (std::move (message));

        if (! open)
        {
            post ({ endedKind, {}, {} });
            return;
        }
    }
}

void WebViewProcess::post (WebViewChannel::Message message)
{
    // The handler runs from a copy: it may delete this object, which empties the delivery.
    juce::MessageManager::callAsync ([target = delivery, message = std::move (message)]
    {
        if (const auto handler = target->handler)
            handler (message);
    });
}
