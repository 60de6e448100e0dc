#pragma once

#include "platform/WebViewChannel.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <thread>

/** A web view's helper process, seen from this program: starts it, sends it messages and hands its
    messages to the message thread.

    Its reading thread never waits for the message thread, so deleting this object never waits for
    anything but that thread's own poll: messages still on their way are dropped. The helper is
    told to end by closing the socket and is reaped in the background, and killed only if it has
    not ended after a grace period. */
class WebViewProcess
{
public:
    using MessageHandler = std::function<void (const WebViewChannel::Message&)>;

    /** The message handed over, once, when the helper ended or could not be started. */
    static constexpr const char* endedKind = "ended";

    /** Starts the helper: this program with the helper's arguments. The handler is called on the
        message thread, never after this object is gone. */
    WebViewProcess (const juce::StringArray& helperArguments, MessageHandler handler);
    ~WebViewProcess();

    WebViewProcess (const WebViewProcess&) = delete;
    WebViewProcess& operator= (const WebViewProcess&) = delete;

    /** False when the helper is gone or was never started. */
    bool send (const WebViewChannel::Message& message);

    pid_t getProcessId() const { return processId; }

    /** How long a helper whose socket closed has to end on its own before it is killed; applies to
        helpers told to end from then on. A test lengthens it to tell a helper that ended by itself
        from one that was killed. */
    static void setEndGrace (std::chrono::milliseconds grace);
    static std::chrono::milliseconds getEndGrace();

private:
    struct Delivery;

    bool start (const juce::StringArray& helperArguments);
    void readMessages();
    void post (WebViewChannel::Message message);

    std::shared_ptr<Delivery> delivery;
    std::unique_ptr<WebViewChannel> channel;
    pid_t processId = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread reader;
};
