// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the simulated brick's tests: a client that speaks the length-prefixed framing over a
// socket or a terminal with bounded waits, with the helpers every test folder shares (telegrams
// as hex with 'text'/N fields, a temporary runtime folder).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/hex.h"
#include "support/temp_dir.h"

namespace simtest {

using testsupport::hex;
using testsupport::TempDir;
using testsupport::toHex;

// A limit for replies that don't come, not a delay: receive() returns as soon as the frame is
// complete.
inline constexpr std::chrono::milliseconds kReplyBound{5000};

// One end of a framed link: a Unix-socket connection or an open terminal.
class FrameLink {
public:
    static std::optional<FrameLink> connectUnix(const std::string& path) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0) ::close(fd);
            return std::nullopt;
        }
        return FrameLink(fd);
    }
    static std::optional<FrameLink> openTerminal(const std::string& path) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. No terminal
        // modes are set here, so bytes pass unchanged only if the other side has made the terminal
        // raw.
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        return FrameLink(fd);
    }

    // The source is left with -1, which its destructor skips, so the descriptor is closed once.
    FrameLink(FrameLink&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FrameLink& operator=(FrameLink&& other) noexcept {
        // The descriptor held until now moves to the other object and is closed when that one is
        // destroyed.
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FrameLink() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool sendRaw(const std::vector<uint8_t>& bytes) const {
        size_t sent = 0;
        // One write may take only part of the bytes, so it goes on from where the last one ended.
        while (sent < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Puts the length in front, low byte first: a body of 300 bytes (0x012C) starts with 2C 01.
    // Two bytes limit a body to 65535.
    static std::vector<uint8_t> framed(const std::vector<uint8_t>& body) {
        std::vector<uint8_t> frame{static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
        frame.insert(frame.end(), body.begin(), body.end());
        return frame;
    }
    bool send(const std::vector<uint8_t>& body) const { return sendRaw(framed(body)); }

    enum class Outcome { Frame, Closed, Timeout };
    // Waits up to `bound` for one whole frame.
    Outcome receive(std::vector<uint8_t>* body, std::chrono::milliseconds bound = kReplyBound) const {
        std::vector<uint8_t> prefix;
        Outcome outcome = readExactly(2, &prefix, bound);
        if (outcome != Outcome::Frame) return outcome;
        // The prefix 02 00 asks for 2 bytes. A length of 0 returns at once with an empty body,
        // still as Frame.
        return readExactly(prefix[0] | (prefix[1] << 8), body, bound);
    }
    // A failed send, a closed link and a timeout all give nullopt. A test that has to tell them
    // apart uses send() and receive().
    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& body) const {
        std::vector<uint8_t> reply;
        if (!send(body) || receive(&reply) != Outcome::Frame) return std::nullopt;
        return reply;
    }
    int fd() const { return fd_; }

private:
    explicit FrameLink(int fd) : fd_(fd) {}

    Outcome readExactly(size_t count, std::vector<uint8_t>* out, std::chrono::milliseconds bound) const {
        out->clear();
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (out->size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Outcome::Timeout;
            pollfd p{fd_, POLLIN, 0};
            // A poll that ends without data goes back to the loop, where the time left decides
            // whether to wait again or report Timeout.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            uint8_t buffer[4096];
            // Asks for no more than is still needed, so bytes of a following frame stay in the
            // kernel for the next call.
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - out->size()));
            // End of file and read errors both count as Closed, even in the middle of a frame.
            if (n <= 0) return Outcome::Closed;
            out->insert(out->end(), buffer, buffer + n);
        }
        return Outcome::Frame;
    }

    int fd_ = -1;
};

}  // namespace simtest
