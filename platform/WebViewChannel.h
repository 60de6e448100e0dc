#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** One end of the socket between a web view and its helper process.

    A message is a kind and two texts, framed by its length, so that neither end ever has to parse
    the other's free text (addresses, error texts) to find where a message ends. Both ends use it:
    the web view in this program and the helper, which is this program started again. Writes never
    raise SIGPIPE, so a peer that went away is only a failed send. */
class WebViewChannel
{
public:
    struct Message
    {
        std::string kind;
        std::string first;
        std::string second;

        bool operator== (const Message& other) const
        {
            return kind == other.kind && first == other.first && second == other.second;
        }
    };

    /** A larger frame means a broken peer: the channel is given up instead of buffering it. */
    static constexpr uint32_t maxMessageBytes = 1024 * 1024;

    /** Takes ownership of a connected stream socket. */
    explicit WebViewChannel (int socketFd);
    ~WebViewChannel();

    WebViewChannel (const WebViewChannel&) = delete;
    WebViewChannel& operator= (const WebViewChannel&) = delete;

    int getFd() const { return fd; }

    /** Whether the message can be sent at all: no text holds a separator and the frame is not too
        large. */
    static bool fits (const Message& message);

    /** Writes the whole message, blocking if the peer is slow; false once the peer is gone or the
        message does not fit. */
    bool send (const Message& message);

    /** Reads whatever the socket holds without blocking and appends each complete message. False
        once the peer closed its end, an error occurred or a frame was malformed; the messages
        complete before that are still appended. */
    bool receive (std::vector<Message>& messages);

    static std::vector<char> encode (const Message& message);

private:
    bool takeCompleteMessages (std::vector<Message>& messages);

    int fd = -1;
    std::vector<char> pending;
};
