/*
 * Builds a local stream socket address for a name inside a folder, so that one instance listens
 * and others connect. When the full path does not fit sun_path, the address goes through
 * /proc/self/fd and a descriptor on the folder that is opened at construction; remove unlinks the
 * name relative to that same descriptor. listen clears any old socket and binds under a mask that
 * gives group and others no rights, and connect keeps a connection only when the peer runs as this
 * user.
 */
#include "platform/InstanceSocket.h"

#include "platform/SystemError.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace
{
constexpr int listenBacklog = 8;

bool copyPath (const std::string& path, sockaddr_un& address)
{
    // The path and its terminating zero must both fit: with Linux's 108-byte sun_path, a path may
    // have at most 107 characters.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void closeAndForget (int& fd)
{
    ::close (fd);
    fd = -1;
}
}

InstanceSocket::InstanceSocket (const juce::File& folderToUse, const juce::String& socketName)
    : folder (folderToUse),
      name (socketName),
      folderFd (::open (folderToUse.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

InstanceSocket::~InstanceSocket()
{
    if (folderFd >= 0)
        ::close (folderFd);
}

bool InstanceSocket::makeAddress (sockaddr_un& address) const
{
    address = {};
    address.sun_family = AF_UNIX;

    if (copyPath (folder.getChildFile (name).getFullPathName().toStdString(), address))
        return true;

    return folderFd >= 0 && copyPath ("/proc/self/fd/" + std::to_string (folderFd) + "/" + name.toStdString(), address);
}

int InstanceSocket::listen (juce::String& error)
{
    sockaddr_un address;

    if (! makeAddress (address))
    {
        error = "the data folder cannot be opened: " + folder.getFullPathName();
        return -1;
    }

    // Whatever socket lies there is left from an instance that died: we hold the lock.
    remove();
    int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    // The socket file is created while this mask is in force, so group and others get no
    // permissions on it.
    const auto previousMask = ::umask (S_IRWXG | S_IRWXO);
    const bool bound = fd >= 0
                    && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                    && ::listen (fd, listenBacklog) == 0;
    // errno is read before umask and any later call can change it, so the message names the
    // failure of socket, bind or listen.
    const auto failure = errno;
    ::umask (previousMask);

    if (bound)
        return fd;

    error = getErrorText (failure).trim() + ": " + folder.getChildFile (name).getFullPathName();

    if (fd >= 0)
        closeAndForget (fd);

    // fd is -1 here on every failure.
    return fd;
}

int InstanceSocket::connect()
{
    sockaddr_un address;

    if (! makeAddress (address))
        return -1;

    int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    // A local socket connects at once or not at all: a full backlog answers EAGAIN instead of waiting.
    // Only a listener of this user's own receives the command line, whoever could have put a socket there.
    if (fd >= 0 && (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ! isPeerThisUser (fd)))
        closeAndForget (fd);

    return fd;
}

bool InstanceSocket::isPeerThisUser (int fd)
{
    ucred peer {};
    socklen_t size = sizeof (peer);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

void InstanceSocket::remove()
{
    if (folderFd >= 0)
        ::unlinkat (folderFd, name.toRawUTF8(), 0);
}
