#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentrova::test
{
/** A port where nobody listens, on 127.0.0.1 and every other address, for the whole run of the test
    binary: the port stays bound without listening, so a connection to it is refused and no other
    socket takes it. A port that was merely free a moment ago could be taken by a server of a test
    running beside, which then answered where a failure was expected. */
inline int unusedLoopbackPort()
{
    static const int port = []
    {
        const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        socklen_t length = sizeof (address);
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
        return static_cast<int> (ntohs (address.sin_port));
    }();

    return port;
}
}
