#include "platform/SingleInstance.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using zentrova::test::makeTempFolder;
using zentrova::test::waitUntil;

namespace
{
constexpr const char* instanceName = "instance";

juce::File socketOf (const juce::File& folder)
{
    return folder.getChildFile (juce::String (instanceName) + ".sock");
}

TEST (SingleInstance, ALaterStartHandsItsCommandLineToTheRunningOne)
{
    const auto folder = makeTempFolder ("instance");
    juce::StringArray received;

    SingleInstance first (folder, instanceName);
    ASSERT_EQ (first.start ("first"), SingleInstance::Role::primary);
    ASSERT_TRUE (first.isListening());
    first.setHandler ([&] (const juce::String& line) { received.add (line); });

    struct stat status {};
    ASSERT_EQ (::stat (socketOf (folder).getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & (S_IRWXG | S_IRWXO), 0u) << "owner-only";

    for (const auto* line : { "zentrova://assets/glow-fx", "", "ZENTROVA://assets/ünïcode" })
    {
        SingleInstance later (folder, instanceName);
        EXPECT_EQ (later.start (juce::String::fromUTF8 (line)), SingleInstance::Role::handedOver);
    }

    ASSERT_TRUE (waitUntil ([&] { return received.size() == 3; }));
    EXPECT_EQ (received[0], "zentrova://assets/glow-fx");
    EXPECT_EQ (received[1], "");
    EXPECT_EQ (received[2], juce::String::fromUTF8 ("ZENTROVA://assets/ünïcode"));
}

TEST (SingleInstance, ASocketLeftByACrashDoesNotStopTheNextStart)
{
    const auto folder = makeTempFolder ("instance-stale");
    const auto stale = socketOf (folder);

    // A bound socket whose process is gone: the file stays, nobody listens.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, stale.getFullPathName().toRawUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
    ASSERT_TRUE (stale.exists());

    juce::StringArray received;
    SingleInstance next (folder, instanceName);
    ASSERT_EQ (next.start ("next"), SingleInstance::Role::primary);
    next.setHandler ([&] (const juce::String& line) { received.add (line); });

    SingleInstance later (folder, instanceName);
    EXPECT_EQ (later.start ("later"), SingleInstance::Role::handedOver);
    ASSERT_TRUE (waitUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "later");
}

TEST (SingleInstance, TheNextStartAfterAnOrderlyEndIsPrimaryAgain)
{
    const auto folder = makeTempFolder ("instance-again");

    {
        SingleInstance first (folder, instanceName);
        ASSERT_EQ (first.start (""), SingleInstance::Role::primary);
        first.setHandler ([] (const juce::String&) {});
    }

    EXPECT_FALSE (socketOf (folder).exists());

    SingleInstance second (folder, instanceName);
    EXPECT_EQ (second.start (""), SingleInstance::Role::primary);
}

TEST (SingleInstance, ALineWithInvalidTextIsNotDelivered)
{
    const auto folder = makeTempFolder ("instance-bytes");
    juce::StringArray received;
    SingleInstance first (folder, instanceName);
    ASSERT_EQ (first.start (""), SingleInstance::Role::primary);
    first.setHandler ([&] (const juce::String& line) { received.add (line); });

    for (const auto& bytes : { std::string ("a\xff", 2), std::string ("a\0b", 3), std::string ("\xc3", 1) })
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, socketOf (folder).getFullPathName().toRawUTF8());
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        const auto length = (uint32_t) bytes.size();
        ASSERT_EQ (::send (fd, &length, sizeof (length), MSG_NOSIGNAL), (ssize_t) sizeof (length));
        ASSERT_EQ (::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t) bytes.size());
        char reply = 0;
        EXPECT_EQ (::recv (fd, &reply, 1, 0), 0) << "the instance closes without an answer";
        ::close (fd);
    }

    SingleInstance later (folder, instanceName);
    EXPECT_EQ (later.start ("valid"), SingleInstance::Role::handedOver);
    ASSERT_TRUE (waitUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "valid");
}
}
