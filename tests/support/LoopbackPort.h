#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zentrova::test
{
/** Ends the test binary, naming the call the system refused: a test that went on with port 0 would
    not test a refused connection at all. */
[[noreturn]] inline void failToReserveAPort (const char* call)
{
    std::fprintf (stderr, "No port where nobody listens: %s failed: %s\n", call, std::strerror (errno));
    std::abort();
}

/** Binds a new socket to a free port without listening and returns the port; ends the test binary
    when the system refuses. The socket stays open for the rest of the run. */
inline int reserveUnusedLoopbackPort()
{
    const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        failToReserveAPort ("socket");

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    socklen_t length = sizeof (address);

    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        failToReserveAPort ("bind");

    if (::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        failToReserveAPort ("getsockname");

    return static_cast<int> (ntohs (address.sin_port));
}

/** A port where nobody listens, on 127.0.0.1 and every other address, for the whole run of the test
    binary: the port stays bound without listening, so a connection to it is refused and no other
    socket takes it. A port that was merely free a moment ago could be taken by a server of a test
    running beside, which then answered where a failure was expected. */
inline int unusedLoopbackPort()
{
    static const int port = reserveUnusedLoopbackPort();
    return port;
}
}
