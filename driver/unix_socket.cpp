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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *status = statusFromOpenErrno(errno);
        return -1;
    }
    // A local connect either succeeds or fails at once (a full backlog gives EAGAIN), so it is
    // made blocking; the stream transport switches the descriptor to non-blocking afterwards.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int err = errno;
        close(fd);
        *status = statusFromOpenErrno(err);
        return -1;
    }
    return fd;
}

std::unique_ptr<Transport> openUnixSocketTransport(const std::string& socketPath,
                                                   int replyTimeoutMs, int32_t* status) {
    const int fd = connectUnixSocket(socketPath, status);
    if (fd < 0) return nullptr;
    return makeStreamTransport(fd, replyTimeoutMs);
}

}  // namespace nxtdriver
