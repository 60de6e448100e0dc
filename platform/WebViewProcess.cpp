#include "platform/WebViewProcess.h"

#include "platform/WebViewHelper.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

extern char** environ;

namespace
{

/** A helper that has not ended this long after its socket closed is killed. */
constexpr std::chrono::milliseconds endGrace { 5000 };
constexpr std::chrono::milliseconds reapInterval { 20 };

constexpr const char* ownExecutable = "/proc/self/exe";

/** Waits for the helper in the background, so that neither the message thread nor shutdown ever
    waits for it; the process is ours until reaped, so the kill can reach no other. */
void reapInBackground (pid_t processId)
{
    std::thread ([processId]
    {
        const auto deadline = std::chrono::steady_clock::now() + endGrace;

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
    int sockets[2];
    int wake[2];

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;

    if (::pipe2 (wake, O_CLOEXEC) != 0)
    {
        ::close (sockets[0]);
        ::close (sockets[1]);
        return false;
    }

    channel = std::make_unique<WebViewChannel> (sockets[0]);
    wakeRead = wake[0];
    wakeWrite = wake[1];

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<std::string> texts { program.toStdString() };

    for (const auto& argument : helperArguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    // Only the helper's own socket reaches it; no other descriptor of this program leaks in.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, sockets[1], WebViewHelper::socketFd);
    posix_spawn_file_actions_addclosefrom_np (&actions, WebViewHelper::socketFd + 1);

    pid_t pid = -1;
    const auto result = ::posix_spawn (&pid, ownExecutable, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (sockets[1]);

    if (result != 0)
        return false;

    processId = pid;
    return true;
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
    juce::MessageManager::callAsync ([target = delivery, message = std::move (message)]
    {
        if (target->handler)
            target->handler (message);
    });
}
