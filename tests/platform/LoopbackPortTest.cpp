#include "tests/support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

TEST (LoopbackPortTest, APortWhereNobodyListensRefusesConnections)
{
    const auto port = zentrova::test::reserveUnusedLoopbackPort();
    ASSERT_GT (port, 0);

    const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE (fd, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons (static_cast<uint16_t> (port));
    EXPECT_NE (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    // errno is read straight after the failed connect, before close could change it.
    EXPECT_EQ (errno, ECONNREFUSED);
    ::close (fd);
}

TEST (LoopbackPortTest, ASocketTheSystemRefusesEndsTheTestBinaryWithTheReason)
{
    // EXPECT_DEATH runs the block in a child process, so lowering the descriptor limit to zero
    // does not affect the rest of the run.
    EXPECT_DEATH (
        {
            // No descriptor left for a new socket.
            rlimit limit {};
            getrlimit (RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 0;
            setrlimit (RLIMIT_NOFILE, &limit);
            zentrova::test::reserveUnusedLoopbackPort();
        },
        "socket failed");
}
