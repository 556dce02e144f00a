// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a serial device (a Bluetooth RFCOMM tty such as /dev/rfcomm0) for the stream transport:
// raw mode, so that no byte of a telegram is taken for a control character.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "errno_status.h"
#include "nxt_driver.h"
#include "transport.h"

namespace nxtdriver {

std::unique_ptr<Transport> openSerialTransport(const std::string& devicePath, int replyTimeoutMs,
                                               int turnaroundMs, int32_t* status) {
    // O_NONBLOCK also keeps open() from waiting for a modem carrier.
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *status = statusFromOpenErrno(errno);
        return nullptr;
    }
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        close(fd);
        *status = NXT_ERR_OPEN_FAILED;  // not a terminal
        return nullptr;
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // With VMIN 0 a non-blocking read of an idle tty returns 0, which looks like a hang-up; with
    // VMIN 1 it fails with EAGAIN, as a socket does.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // The baud rate means nothing on an RFCOMM tty; 9600, which serial tools set for a brick, is
    // kept anyway.
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        const int err = errno;
        close(fd);
        *status = statusFromOpenErrno(err);
        return nullptr;
    }
    // Bytes left from an earlier user of the port would be taken for a reply.
    tcflush(fd, TCIOFLUSH);
    return makeStreamTransport(fd, replyTimeoutMs, turnaroundMs, LinkKind::Bluetooth);
}

}  // namespace nxtdriver
