// SPDX-License-Identifier: GPL-3.0-or-later
// The RFCOMM socket of rfcomm_socket.h, and connectRfcomm with its test seam.
#include "rfcomm_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "../bluetooth.h"
#include "../nxt_driver.h"
#include "bluez_objects.h"
#include "bluez_status.h"

namespace nxtdriver::bluez {

namespace {

// The error arrives by value, so the caller's errno is already saved before close() can overwrite
// it. Pass -1 as fd when no socket was opened.
int failWith(int fd, int error, int32_t* status) {
    if (fd >= 0) close(fd);
    *status = statusFromRfcommErrno(error);
    return -1;
}

// Waits until the pending connect finishes or the time is up; the result is 0 or an errno.
int awaitConnect(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as 0, which still gives the connect one immediate check.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Worked out anew on each pass, so a poll interrupted by signals gets only the time left
        // and the total wait does not grow.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return errno;
        if (ready == 0) return ETIMEDOUT;
        int error = 0;
        socklen_t length = sizeof error;
        // A socket becomes ready when the connect fails as well as when it succeeds; SO_ERROR
        // tells which, with 0 for connected.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
        return error;
    }
}

}  // namespace

bool parseBluetoothAddress(std::string_view text, std::array<uint8_t, 6>* msbFirst) {
    const std::optional<std::string> address = canonicalAddress(text);
    if (!address) return false;
    // Handles digits and upper-case letters only, so it relies on the canonical form of the
    // address. Byte i starts at character 3 * i: in "00:16:53:0A:75:7B", i = 5 reads '7' and 'B'
    // at 15 and 16, giving 7 * 16 + 11 = 123.
    auto hexValue = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (size_t i = 0; i < 6; ++i)
        (*msbFirst)[i] =
            static_cast<uint8_t>(hexValue((*address)[3 * i]) * 16 + hexValue((*address)[3 * i + 1]));
    return true;
}

RfcommSocketAddress makeRfcommAddress(const std::array<uint8_t, 6>& msbFirst, uint8_t channel) {
    // Value-initialised so that the padding byte handed to the kernel is zero.
    RfcommSocketAddress socketAddress{};
    socketAddress.family = kAddressFamilyBluetooth;
    std::reverse_copy(msbFirst.begin(), msbFirst.end(), socketAddress.addressLsbFirst);
    socketAddress.channel = channel;
    return socketAddress;
}

// The caller owns the returned descriptor and must close it; on failure it is closed here. status
// is written on each path and must not be null.
int connectRfcommSocket(std::string_view address, uint8_t channel, int timeoutMs, int32_t* status) {
    std::array<uint8_t, 6> bytes{};
    if (!parseBluetoothAddress(address, &bytes)) {
        *status = NXT_ERR_INVALID_ARGUMENT;
        return -1;
    }
    const int fd =
        socket(kAddressFamilyBluetooth, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, kProtocolRfcomm);
    if (fd < 0) return failWith(-1, errno, status);
    const RfcommSocketAddress target = makeRfcommAddress(bytes, channel);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        // On a non-blocking socket EINPROGRESS means the attempt is under way; another errno is a
        // final failure and needs no wait.
        if (errno != EINPROGRESS) return failWith(fd, errno, status);
        const int error = awaitConnect(fd, timeoutMs);
        if (error != 0) return failWith(fd, error, status);
    }
    *status = NXT_OK;
    return fd;
}

}  // namespace nxtdriver::bluez

namespace nxtdriver::bluetooth {

namespace {

std::mutex connectorMutex;
RfcommConnector connectorOverride;  // test seam; empty in the program

}  // namespace

int connectRfcomm(const std::string& address, int timeoutMs, int32_t* status) {
    int32_t ignored = 0;
    if (!status) status = &ignored;
    RfcommConnector connector;
    {
        std::lock_guard<std::mutex> lock(connectorMutex);
        // Copied so that the lock is released before connecting: a slow connect then holds up
        // neither setRfcommConnector nor other connects, and a call already running keeps the
        // connector it started with.
        connector = connectorOverride;
    }
    if (connector) return connector(address, timeoutMs, status);
    return bluez::connectRfcommSocket(address, bluez::kNxtRfcommChannel, timeoutMs, status);
}

// An empty connector brings back the real socket for later calls.
void setRfcommConnector(RfcommConnector connector) {
    std::lock_guard<std::mutex> lock(connectorMutex);
    connectorOverride = std::move(connector);
}

}  // namespace nxtdriver::bluetooth
