// SPDX-License-Identifier: GPL-3.0-or-later
// errno to driver status, for opening a transport and for its reads and writes.
#include "errno_status.h"

#include <cerrno>

#include "nxt_driver.h"
#include "trace.h"

namespace nxtdriver {
namespace {

int32_t openStatus(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return NXT_ERR_ACCESS_DENIED;
        case ETIMEDOUT:
            return NXT_ERR_TIMEOUT;
        case EBUSY:  // a tty another program holds in exclusive mode
            return NXT_ERR_DEVICE_BUSY;
        default:
            return NXT_ERR_OPEN_FAILED;
    }
}

int32_t ioStatus(int err) {
    switch (err) {
        case EAGAIN:
        case ETIMEDOUT:
            return NXT_ERR_TIMEOUT;
        // The peer went away: a closed socket, a pty whose other side closed, an RFCOMM link
        // whose supervision timed out, a tty whose device vanished.
        case EPIPE:
        case ECONNRESET:
        case ECONNABORTED:
        case ENOTCONN:
        case EIO:
        case ENXIO:
        case ENODEV:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case EBADF:
            return NXT_ERR_LINK_LOST;
        default:
            return NXT_ERR_IO;
    }
}

}  // namespace

int32_t statusFromOpenErrno(int err) {
    const int32_t status = openStatus(err);
    traceSystemError(err, status);
    return status;
}

int32_t statusFromIoErrno(int err) {
    const int32_t status = ioStatus(err);
    traceSystemError(err, status);
    return status;
}

}  // namespace nxtdriver
