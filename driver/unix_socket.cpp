// SPDX-License-Identifier: GPL-3.0-or-later
// Connecting to a simulated brick's Unix stream socket for the stream transport.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errno_status.h"
#include "nxt_driver.h"
#include "transport.h"

namespace nxtdriver {

int connectUnixSocket(const std::string& socketPath, int32_t* status) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
        *status = NXT_ERR_OPEN_FAILED;
        return -1;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Non-blocking: a local connect then succeeds or fails at once. A blocking one waits, with no
    // bound, for a place in the backlog of a simulator that has stopped accepting; non-blocking,
    // that full backlog is EAGAIN, an open that failed.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *status = statusFromOpenErrno(errno);
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int err = errno;
        close(fd);
        *status = statusFromOpenErrno(err);
        return -1;
    }
    return fd;
}

int connectOwnUnixSocket(const std::string& socketPath, int32_t* status) {
    const int fd = connectUnixSocket(socketPath, status);
    if (fd < 0) return -1;
    // The credentials the listener had when it began to listen, fixed by the kernel at connect.
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer) ||
        peer.uid != getuid()) {
        close(fd);
        *status = NXT_ERR_ACCESS_DENIED;
        return -1;
    }
    return fd;
}

std::unique_ptr<Transport> openUnixSocketTransport(const std::string& socketPath, int replyTimeoutMs,
                                                   int32_t* status, LinkKind link) {
    const int fd = connectOwnUnixSocket(socketPath, status);
    if (fd < 0) return nullptr;
    return makeStreamTransport(fd, replyTimeoutMs, 0, link);
}

}  // namespace nxtdriver
