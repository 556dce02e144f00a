// SPDX-License-Identifier: GPL-3.0-or-later
// The stream transport: one telegram per frame of a 2-byte little-endian length and the telegram,
// over a non-blocking descriptor with poll() bounding every wait. Each wait for a reply allows for
// the bytes still on their way: those sent since the last reply and, for a long reply, its own,
// at the rate this link has shown so far.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "errno_status.h"
#include "nxt_driver.h"
#include "telegram.h"
#include "transport.h"

namespace nxtdriver {
namespace {

using Clock = std::chrono::steady_clock;

// The slowest rate a link is taken for, whatever it has shown: 60000 bytes then fill the longest
// wait.
constexpr int kSlowestLearnedBytesPerSecond = 1000;

// The rate a link can be relied on for, learned from the exchanges that completed on it: the
// bytes of a run of telegrams and of the reply that ended it, over the time from the first of
// them going out to the reply's arrival. That time also holds the peer's turn to answer, so each
// sample is at most what the link carries; the slowest recent one is what a wait allows for.
// Before anything is learned, and never above it, the rate is kSlowestLinkBytesPerSecond: a link
// that shows itself fast keeps the waits it always had.
class LinkRate {
public:
    void noteCarried(size_t bytes, Clock::duration took) {
        const auto tookUs = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        if (bytes == 0 || tookUs <= 0) return;
        const int64_t sample = static_cast<int64_t>(bytes) * 1000000 / tookUs;
        recent_[next_] = static_cast<int>(
            std::clamp<int64_t>(sample, kSlowestLearnedBytesPerSecond, kSlowestLinkBytesPerSecond));
        next_ = (next_ + 1) % recent_.size();
        known_ = std::min(known_ + 1, recent_.size());
    }
    int bytesPerSecond() const {
        if (known_ == 0) return kSlowestLinkBytesPerSecond;
        return *std::min_element(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(known_));
    }

private:
    std::array<int, 8> recent_{};
    size_t next_ = 0;
    size_t known_ = 0;
};

class StreamTransport final : public Transport {
public:
    StreamTransport(int fd, int replyTimeoutMs, int turnaroundMs, LinkKind link)
        : fd_(fd),
          replyTimeoutMs_(replyTimeoutMs),
          turnaround_(std::chrono::milliseconds(turnaroundMs)),
          link_(link) {
        struct stat info {};
        isSocket_ = fstat(fd_, &info) == 0 && S_ISSOCK(info.st_mode);
        const int flags = fcntl(fd_, F_GETFL);
        if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
    ~StreamTransport() override { close(fd_); }

    int32_t send(std::span<const uint8_t> telegram) override {
        if (telegram.empty() || telegram.size() > kMaxTelegramBytes) return NXT_ERR_INVALID_ARGUMENT;
        uint8_t frame[2 + kMaxTelegramBytes];
        frame[0] = static_cast<uint8_t>(telegram.size());
        frame[1] = 0;
        std::copy(telegram.begin(), telegram.end(), frame + 2);
        if (turnaround_.count() > 0) std::this_thread::sleep_until(lastReplyAt_ + turnaround_);
        discardWaitingBytes();
        const Clock::time_point now = Clock::now();
        // A run of telegrams times the link only while the caller keeps it busy: after a pause
        // the link may have stood idle, and the time would make it look slow.
        if (bytesSinceReply_ == 0) {
            runStartedAt_ = now;
            runTimed_ = true;
        } else if (now - lastSentAt_ > std::chrono::milliseconds(kQuietLinkMs)) {
            runTimed_ = false;
        }
        bytesSinceReply_ += telegram.size() + 2;
        const int32_t status = writeAll(frame, telegram.size() + 2);
        lastSentAt_ = Clock::now();
        return status;
    }

    int32_t receive(std::vector<uint8_t>& reply) override {
        return receiveFrame(reply, kMaxTelegramBytes, ReceiveProgress{});
    }

    int32_t receiveLong(std::vector<uint8_t>& reply, size_t maxReplyBytes, bool* inStep,
                        const ReceiveProgress& arrived) override {
        *inStep = true;
        if (link_ != LinkKind::Bluetooth) return NXT_ERR_INVALID_ARGUMENT;
        const int32_t status = receiveFrame(reply, maxReplyBytes, arrived);
        if (status == NXT_OK || status == NXT_ERR_LINK_LOST) {
            *inStep = status == NXT_OK;
            return status;
        }
        // A reply that never came whole, or one longer than asked: whatever is still on its way
        // would be taken for the next reply, so the link must first fall quiet.
        *inStep = drainUntilQuiet(Clock::now() + allowanceFor(maxReplyBytes + 2) +
                                  std::chrono::milliseconds(kQuietLinkMs));
        return status;
    }

    LinkKind linkKind() const override { return link_; }

private:
    // The reply timeout plus what this link takes, at the rate it can be relied on for, to carry
    // the bytes still on their way; never more than the longest wait.
    Clock::duration allowanceFor(size_t bytes) const {
        const int64_t ms = replyTimeoutMs_ + static_cast<int64_t>(bytes) * 1000 / rate_.bytesPerSecond();
        return std::chrono::milliseconds(std::min<int64_t>(ms, kLongestLinkWaitMs));
    }

    // Bytes written that the other side has not taken yet (a socket's peer, a tty's line), or -1
    // when the descriptor cannot tell.
    long untakenBytes() const {
        int count = 0;
        return ioctl(fd_, TIOCOUTQ, &count) == 0 ? count : -1;
    }

    // At a deadline: whether the link is still carrying what was sent, only slower than the wait
    // allowed for (fewer bytes are untaken than when last asked), and then the next deadline. A
    // wait is never drawn out past kLongestLinkWaitMs from its start.
    bool stillCarrying(Clock::time_point startedAt, Clock::time_point* deadline) {
        const long untaken = untakenBytes();
        const bool moving = untaken >= 0 && untakenSeen_ >= 0 && untaken < untakenSeen_;
        untakenSeen_ = untaken;
        if (!moving) return false;
        const Clock::time_point bound = startedAt + std::chrono::milliseconds(kLongestLinkWaitMs);
        *deadline = std::min(bound, Clock::now() + allowanceFor(static_cast<size_t>(untaken)));
        return *deadline > Clock::now();
    }

    int32_t receiveFrame(std::vector<uint8_t>& reply, size_t maxReplyBytes, const ReceiveProgress& arrived) {
        Clock::time_point deadline = Clock::now() + allowanceFor(bytesSinceReply_ + maxReplyBytes + 2);
        const size_t sentBytes = runTimed_ ? bytesSinceReply_ : 0;
        bytesSinceReply_ = 0;
        const Clock::time_point startedAt = Clock::now();
        untakenSeen_ = untakenBytes();
        uint8_t prefix[2];
        // The telegrams sent before it may still be on their way over a slow link: the reply is
        // waited for as long as they move.
        for (size_t i = 0; i < 2; ++i) {
            int32_t status = NXT_OK;
            while ((status = readExactly(prefix + i, 1, deadline)) == NXT_ERR_TIMEOUT &&
                   stillCarrying(startedAt, &deadline)) {}
            if (status != NXT_OK) return status;
        }
        const size_t length = static_cast<size_t>(prefix[0] | (prefix[1] << 8));
        if (length > maxReplyBytes) return NXT_ERR_MALFORMED_REPLY;
        reply.resize(length);
        const int32_t status = readExactly(reply.data(), length, deadline, arrived);
        lastReplyAt_ = Clock::now();
        if (status == NXT_OK && sentBytes > 0)
            rate_.noteCarried(sentBytes + 2 + length, lastReplyAt_ - runStartedAt_);
        return status;
    }

    // Nothing that arrives before a telegram is sent can be its reply: bytes waiting now are a
    // reply sent twice, or one left from before this connection, and would shift every later
    // exchange by one. A peer that keeps sending is not read for ever; what is left of it then
    // fails the next reply's checks.
    void discardWaitingBytes() {
        uint8_t scrap[256];
        for (size_t discarded = 0; discarded < kMaxDiscardedBytes;) {
            const ssize_t got = ::read(fd_, scrap, sizeof scrap);
            if (got > 0) {
                discarded += static_cast<size_t>(got);
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            return;  // nothing waiting, the peer closed, or an error the write will meet
        }
    }

    static constexpr size_t kMaxDiscardedBytes = 4096;

    // Reads and discards until nothing has come for kQuietLinkMs; false when the link broke or
    // kept talking until the deadline.
    bool drainUntilQuiet(Clock::time_point deadline) {
        uint8_t scrap[512];
        for (;;) {
            const Clock::time_point quietEnd = Clock::now() + std::chrono::milliseconds(kQuietLinkMs);
            if (quietEnd > deadline) return false;
            const int32_t status = waitFor(POLLIN, quietEnd);
            if (status == NXT_ERR_TIMEOUT) return true;
            if (status != NXT_OK) return false;
            const ssize_t got = ::read(fd_, scrap, sizeof scrap);
            if (got == 0 && (isSocket_ || hungUp_)) return false;
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        }
    }

    // Waits for the descriptor to become ready for events, or for the deadline.
    int32_t waitFor(short events, Clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return NXT_ERR_TIMEOUT;
            pollfd entry{fd_, events, 0};
            const int ready = poll(&entry, 1, static_cast<int>(left.count()) + 1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return statusFromIoErrno(errno);
            }
            if (ready == 0) continue;  // re-check the clock; poll may wake a little early
            if (entry.revents & POLLNVAL) return NXT_ERR_LINK_LOST;
            // POLLHUP and POLLERR fall through to the read or write, which tells data still
            // buffered from a closed peer apart from a plain hang-up.
            hungUp_ = (entry.revents & (POLLHUP | POLLERR)) != 0;
            return NXT_OK;
        }
    }

    // Where the descriptor tells the bytes its peer has not taken, a write waits for room the
    // reply timeout and then as long as they move. Where it cannot (a pseudo-terminal says 0 even
    // with its buffer full), it allows for every byte sent since the last reply at the link's rate.
    int32_t writeAll(const uint8_t* data, size_t count) {
        const Clock::time_point startedAt = Clock::now();
        untakenSeen_ = untakenBytes();
        Clock::time_point deadline = startedAt + allowanceFor(untakenSeen_ > 0 ? 0 : bytesSinceReply_);
        size_t done = 0;
        while (done < count) {
            const ssize_t written = isSocket_ ? ::send(fd_, data + done, count - done, MSG_NOSIGNAL)
                                              : ::write(fd_, data + done, count - done);
            if (written > 0) {
                done += static_cast<size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return statusFromIoErrno(errno);
            // A full buffer on a link that is slow, not stuck: the write waits while the bytes
            // ahead of it move.
            const int32_t status = waitFor(POLLOUT, deadline);
            if (status == NXT_ERR_TIMEOUT && stillCarrying(startedAt, &deadline)) continue;
            if (status != NXT_OK) return status;
        }
        return NXT_OK;
    }

    int32_t readExactly(uint8_t* data, size_t count, Clock::time_point deadline,
                        const ReceiveProgress& arrived = {}) {
        size_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(fd_, data + done, count - done);
            if (got > 0) {
                done += static_cast<size_t>(got);
                if (arrived) arrived(done);
                continue;
            }
            if (got == 0) {
                // A socket's peer closed its end. A tty also reads 0 when it has nothing to give
                // (a tty left with VMIN 0), so there only a reported hang-up counts.
                if (isSocket_ || hungUp_) return NXT_ERR_LINK_LOST;
                if (int32_t status = waitFor(POLLIN, deadline); status != NXT_OK) return status;
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return statusFromIoErrno(errno);
            // An RFCOMM socket whose link dropped keeps reporting POLLHUP while reads say EAGAIN.
            if (hungUp_) return NXT_ERR_LINK_LOST;
            if (int32_t status = waitFor(POLLIN, deadline); status != NXT_OK) return status;
        }
        return NXT_OK;
    }

    int fd_;
    int replyTimeoutMs_;
    Clock::duration turnaround_;
    LinkKind link_;
    size_t bytesSinceReply_ = 0;  // sent since the last reply was read
    Clock::time_point lastReplyAt_{};
    Clock::time_point runStartedAt_{};  // the first telegram since the last reply went out
    Clock::time_point lastSentAt_{};
    bool runTimed_ = false;  // the telegrams since the last reply went out without a pause
    LinkRate rate_;
    bool isSocket_ = false;
    bool hungUp_ = false;    // the last poll reported a hang-up or error
    long untakenSeen_ = -1;  // untakenBytes() when last asked
};

}  // namespace

std::unique_ptr<Transport> makeStreamTransport(int fd, int replyTimeoutMs, int turnaroundMs, LinkKind link) {
    if (fd < 0) return nullptr;
    return std::make_unique<StreamTransport>(fd, replyTimeoutMs, turnaroundMs, link);
}

int32_t Transport::receiveLong(std::vector<uint8_t>& /*reply*/, size_t /*maxReplyBytes*/, bool* inStep,
                               const ReceiveProgress& /*arrived*/) {
    *inStep = true;
    return NXT_ERR_INVALID_ARGUMENT;
}

}  // namespace nxtdriver
