// Helpers for the simulated brick's tests: telegrams written as hex (with 'text'/N for a text
// field NUL-padded to N bytes), a temporary runtime folder removed on destruction, and a client
// that speaks the length-prefixed framing over a socket or a terminal with bounded waits.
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

namespace simtest {

// "01 80 'a.txt'/20" -> 01 80 then "a.txt" padded with NUL to 20 bytes.
inline std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '\'') {
            const size_t close = text.find('\'', i + 1);
            std::string field = text.substr(i + 1, close - i - 1);
            size_t width = field.size();
            i = close + 1;
            if (i < text.size() && text[i] == '/') {
                size_t end = i + 1;
                while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
                width = std::stoul(text.substr(i + 1, end - i - 1));
                i = end;
            }
            field.resize(width, '\0');
            bytes.insert(bytes.end(), field.begin(), field.end());
        } else {
            bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return bytes;
}

inline std::string toHex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nxtsim-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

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
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        return FrameLink(fd);
    }

    FrameLink(FrameLink&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FrameLink& operator=(FrameLink&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FrameLink() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool sendRaw(const std::vector<uint8_t>& bytes) const {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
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
        return readExactly(prefix[0] | (prefix[1] << 8), body, bound);
    }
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
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Outcome::Timeout;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            uint8_t buffer[4096];
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - out->size()));
            if (n <= 0) return Outcome::Closed;
            out->insert(out->end(), buffer, buffer + n);
        }
        return Outcome::Frame;
    }

    int fd_ = -1;
};

}  // namespace simtest
