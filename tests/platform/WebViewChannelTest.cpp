/*
 * Tests WebViewChannel over a connected Unix socket pair. One end is wrapped in the channel, and
 * the other is a raw descriptor the test writes bytes to by hand. A frame is a 32-bit length in
 * the machine's byte order followed by a body of three fields split by zero bytes. receive appends
 * each complete message to a vector and returns false once the channel ends on a broken frame or a
 * closed peer. send refuses a message whose text holds a separator.
 */
#include "platform/WebViewChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Message = WebViewChannel::Message;

// ours reads and writes through the channel; peerFd is written to directly, to build frames by
// hand.
struct ChannelPair
{
    ChannelPair()
    {
        int fds[2];
        EXPECT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ours = std::make_unique<WebViewChannel> (fds[0]);
        peerFd = fds[1];
    }

    ~ChannelPair()
    {
        // A peerFd of -1 marks an end the test has already closed, so it is not closed twice.
        if (peerFd >= 0)
            ::close (peerFd);
    }

    void writeRaw (const std::vector<char>& bytes) const
    {
        // ASSERT here leaves only writeRaw, and the calling test carries on after a short write.
        ASSERT_EQ (::write (peerFd, bytes.data(), bytes.size()), static_cast<ssize_t> (bytes.size()));
    }

    std::unique_ptr<WebViewChannel> ours;
    int peerFd = -1;
};

// Builds a frame by hand with no check that length matches body.size(), so oversize or lying
// headers can be made.
std::vector<char> frameOf (uint32_t length, const std::string& body)
{
    std::vector<char> bytes (sizeof (length));
    std::memcpy (bytes.data(), &length, sizeof (length));
    bytes.insert (bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST (WebViewChannelTest, MessagesArriveWholeAndInOrderWhateverTheirPiecesAre)
{
    ChannelPair pair;
    const std::vector<Message> sent {
        { "about", "1", "https://pages.example/inapp?jc=1&token=a%20b" },
        { "finished", "", "" },
        { "failed", "Ünïcode error text", "" },
    };

    std::vector<char> stream;

    for (const auto& message : sent)
    {
        const auto frame = WebViewChannel::encode (message);
        // All frames are joined into one stream first, so the boundaries between messages fall
        // inside the byte loop below.
        stream.insert (stream.end(), frame.begin(), frame.end());
    }

    std::vector<Message> received;

    // One byte at a time: a frame split anywhere waits for its rest.
    for (const auto byte : stream)
    {
        pair.writeRaw ({ byte });
        // receive must return true after every byte, partial frames included, and add a message
        // only once its frame is complete.
        ASSERT_TRUE (pair.ours->receive (received));
    }

    // The second message's empty fields and the non-ASCII text must come through unchanged.
    EXPECT_EQ (received, sent);
}

TEST (WebViewChannelTest, BrokenFramesAndAClosedPeerEndTheChannel)
{
    struct Case
    {
        const char* name;
        std::vector<char> bytes;
    };

    // The length constructors keep the zero bytes: 4 + 1 + 5 + 1 + 6 = 17 bytes give three fields,
    // 10 bytes give two, and 7 bytes give four.
    const std::string twoSeparators ("kind\0first\0second", 17);
    const std::string oneSeparator ("kind\0first", 10);
    const std::string threeSeparators ("a\0b\0c\0d", 7);

    // Each bad frame follows a good one, so the good message must still be delivered before the
    // channel ends.
    const Case cases[] {
        { "longer than the limit", frameOf (WebViewChannel::maxMessageBytes + 1, {}) },
        { "one separator", frameOf (static_cast<uint32_t> (oneSeparator.size()), oneSeparator) },
        { "three separators", frameOf (static_cast<uint32_t> (threeSeparators.size()), threeSeparators) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChannelPair pair;
        pair.writeRaw (frameOf (static_cast<uint32_t> (twoSeparators.size()), twoSeparators));
        pair.writeRaw (c.bytes);

        std::vector<Message> received;
        // receive returns false yet still hands back the message decoded before the broken frame.
        EXPECT_FALSE (pair.ours->receive (received));
        ASSERT_EQ (received.size(), 1u);
        EXPECT_EQ (received[0], (Message { "kind", "first", "second" }));
    }

    ChannelPair closed;
    ::close (closed.peerFd);
    // Closing the raw end makes receive see the end of the stream and send fail; resetting peerFd
    // keeps the destructor from closing it again.
    closed.peerFd = -1;
    std::vector<Message> none;
    EXPECT_FALSE (closed.ours->receive (none));
    EXPECT_FALSE (closed.ours->send ({ "load", "https://example.com/", "" }));
}

TEST (WebViewChannelTest, ATextHoldingASeparatorIsNotSent)
{
    ChannelPair pair;
    // The length constructor keeps the zero byte, which would split the text into an extra field.
    EXPECT_FALSE (pair.ours->send ({ "load", std::string ("https://a.example/\0https://b.example/", 36), "" }));

    std::vector<Message> received;
    // A second channel on a duplicate of the raw end gets true and no messages, so the refused
    // send left nothing readable on the socket.
    WebViewChannel peer (::dup (pair.peerFd));
    EXPECT_TRUE (peer.receive (received));
    EXPECT_TRUE (received.empty());
}
}
