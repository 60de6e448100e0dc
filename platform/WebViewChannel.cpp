/*
 * Sends and receives messages over a stream socket as frames: a four-byte length in host byte
 * order, then the kind, first and second texts joined by zero bytes. send refuses what does not
 * fit, encodes it, and keeps writing until the whole frame is out. receive drains the socket
 * without blocking into a pending buffer, from which takeCompleteMessages cuts every whole frame.
 * A frame cut off mid-way stays buffered for the next call.
 */
#include "platform/WebViewChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
constexpr size_t lengthBytes = sizeof (uint32_t);
constexpr size_t readChunkBytes = 16 * 1024;
constexpr char separator = '\0';

/** Kind, first and second text with a separator after the first two. */
size_t bodySizeOf (const WebViewChannel::Message& message)
{
    return message.kind.size() + message.first.size() + message.second.size() + 2;
}

uint32_t readLength (const char* data)
{
    uint32_t length = 0;
    std::memcpy (&length, data, lengthBytes);
    return length;
}

/** Splits a frame's body into kind, first and second text; false unless it holds exactly three. */
bool decodeBody (const char* body, size_t size, WebViewChannel::Message& message)
{
    std::string* parts[] = { &message.kind, &message.first, &message.second };
    size_t part = 0;
    size_t start = 0;

    for (size_t i = 0; i < size; ++i)
    {
        if (body[i] != separator)
            continue;

        // A third separator would make a fourth part, so the frame is malformed. For "a\0b\0c",
        // part reaches 2 and "c" becomes second.
        if (part >= 2)
            return false;

        parts[part++]->assign (body + start, i - start);
        start = i + 1;
    }

    if (part != 2)
        return false;

    message.second.assign (body + start, size - start);
    return true;
}
}

WebViewChannel::WebViewChannel (int socketFd)
    : fd (socketFd)
{
}

WebViewChannel::~WebViewChannel()
{
    if (fd >= 0)
        ::close (fd);
}

std::vector<char> WebViewChannel::encode (const Message& message)
{
    const auto bodySize = bodySizeOf (message);
    // send only encodes after fits has capped the body at maxMessageBytes, so the length fits in
    // 32 bits.
    const auto length = static_cast<uint32_t> (bodySize);

    std::vector<char> frame (lengthBytes);
    std::memcpy (frame.data(), &length, lengthBytes);
    frame.reserve (lengthBytes + bodySize);

    for (const auto* part : { &message.kind, &message.first, &message.second })
    {
        frame.insert (frame.end(), part->begin(), part->end());

        if (part != &message.second)
            frame.push_back (separator);
    }

    return frame;
}

bool WebViewChannel::fits (const Message& message)
{
    // The texts are ours or the web engine's, never nested separators: a text holding one would
    // shift the other fields, so it is not sent at all.
    for (const auto* part : { &message.kind, &message.first, &message.second })
        if (part->find (separator) != std::string::npos)
            return false;

    return bodySizeOf (message) <= maxMessageBytes;
}

bool WebViewChannel::send (const Message& message)
{
    if (! fits (message))
        return false;

    const auto frame = encode (message);
    size_t written = 0;

    while (written < frame.size())
    {
        const auto result = ::send (fd, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);

        if (result < 0 && errno == EINTR)
            continue;

        // A zero or any error but EINTR means the peer is gone. A partial write continues from the
        // offset reached.
        if (result <= 0)
            return false;

        written += static_cast<size_t> (result);
    }

    return true;
}

bool WebViewChannel::receive (std::vector<Message>& messages)
{
    char chunk[readChunkBytes];

    for (;;)
    {
        const auto result = ::recv (fd, chunk, sizeof (chunk), MSG_DONTWAIT);

        if (result > 0)
        {
            pending.insert (pending.end(), chunk, chunk + result);

            // Messages decoded before a malformed frame stay appended, as the header promises.
            if (! takeCompleteMessages (messages))
                return false;

            continue;
        }

        if (result < 0 && errno == EINTR)
            continue;

        // EAGAIN means the socket is drained and the channel stays open. A zero result means the
        // peer closed, so false.
        return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool WebViewChannel::takeCompleteMessages (std::vector<Message>& messages)
{
    size_t offset = 0;

    while (pending.size() - offset >= lengthBytes)
    {
        const auto length = readLength (pending.data() + offset);

        // The length is checked before the body arrives, so an oversized frame is refused without
        // buffering it.
        if (length > maxMessageBytes)
            return false;

        if (pending.size() - offset - lengthBytes < length)
            break;

        Message message;

        if (! decodeBody (pending.data() + offset + lengthBytes, length, message))
            return false;

        messages.push_back (std::move (message));
        offset += lengthBytes + length;
    }

    // The consumed prefix is erased once for all messages taken, not once per message.
    pending.erase (pending.begin(), pending.begin() + static_cast<std::ptrdiff_t> (offset));
    return true;
}
