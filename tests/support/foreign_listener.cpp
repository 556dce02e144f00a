// SPDX-License-Identifier: GPL-3.0-or-later
// The child binds before it gives up root, so that the socket lies in the caller's folder, and
// tells the parent over a pipe once it listens; it then waits to be killed, accepting no one, so
// that only the peer credentials of its listening socket are met.
#include "support/foreign_listener.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ForeignListener::ForeignListener(const std::string& socketPath) {
    int ready[2];
    if (pipe(ready) != 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    child_ = fork();
    if (child_ == 0) {
        // Only async-signal-safe calls: the parent may run threads.
        close(ready[0]);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            setgid(kOtherUid) != 0 || setuid(kOtherUid) != 0 || listen(fd, 4) != 0)
            _exit(1);
        [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    listening_ = child_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
}

ForeignListener::~ForeignListener() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
}

}  // namespace testsupport
