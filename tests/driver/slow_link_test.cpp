// SPDX-License-Identifier: GPL-3.0-or-later
// The stream transport over a link slower than the rate it takes a link for before it has seen
// one, on a descriptor that cannot tell how many bytes its peer has not taken yet (a
// pseudo-terminal says 0 even with its buffer full): the simulated brick behind the terminal's
// other end, whose bytes a thread carries at a chosen rate each way. A streamed Download ends
// whole there, and a brick that stops answering still fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "sim_brick.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "transport.h"

using namespace drivertest;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReplyTimeoutMs = 1000;

// The brick's end of the line: takes the bytes no faster than the rate, answers each telegram
// as the simulated brick does (but none after the first `answered`, 0: all), and sends each reply
// at the same rate.
class SlowLine {
public:
    SlowLine(nxtsim::Brick& brick, int fd, int bytesPerSecond, uint32_t answered)
        : brick_(brick), fd_(fd), bytesPerSecond_(bytesPerSecond), answered_(answered) {
        thread_ = std::thread([this] { run(); });
    }
    ~SlowLine() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }

private:
    Clock::duration lineTime(size_t bytes) const {
        return std::chrono::microseconds(static_cast<int64_t>(bytes) * 1000000 / bytesPerSecond_);
    }

    void run() {
        std::vector<uint8_t> input;
        Clock::time_point lineFreeAt = Clock::now();
        uint32_t telegrams = 0;
        while (!stop_) {
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, 0) == 0) {
                // The line stood idle: what comes next is carried from when it comes.
                if (poll(&entry, 1, 20) <= 0) continue;
                lineFreeAt = std::max(lineFreeAt, Clock::now());
            }
            uint8_t chunk[64];
            const size_t most =
                std::clamp<size_t>(static_cast<size_t>(bytesPerSecond_ / 100), 1, sizeof chunk);
            const ssize_t got = read(fd_, chunk, most);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got <= 0) return;  // the driver's end is closed
            lineFreeAt += lineTime(static_cast<size_t>(got));
            std::this_thread::sleep_until(lineFreeAt);
            input.insert(input.end(), chunk, chunk + got);
            while (input.size() >= 2 && input.size() >= 2 + size_t{input[0]} + (size_t{input[1]} << 8)) {
                const size_t length = size_t{input[0]} + (size_t{input[1]} << 8);
                const std::vector<uint8_t> telegram(input.begin() + 2,
                                                    input.begin() + 2 + static_cast<long>(length));
                input.erase(input.begin(), input.begin() + 2 + static_cast<long>(length));
                const auto reply = brick_.handleTelegram(telegram);
                if (!reply || (answered_ != 0 && ++telegrams > answered_)) continue;
                std::vector<uint8_t> frame = {static_cast<uint8_t>(reply->size()),
                                              static_cast<uint8_t>(reply->size() >> 8)};
                frame.insert(frame.end(), reply->begin(), reply->end());
                std::this_thread::sleep_for(lineTime(frame.size()));
                if (write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return;
            }
        }
    }

    nxtsim::Brick& brick_;
    const int fd_;
    const int bytesPerSecond_;
    const uint32_t answered_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SlowHiddenLink : public ::testing::Test {
protected:
    // Opens the brick over a pseudo-terminal whose far end the line carries at bytesPerSecond.
    int32_t openOverLine(int bytesPerSecond, uint32_t answered = 0) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 0;
        char name[128];
        EXPECT_EQ(ptsname_r(master, name, sizeof name), 0);
        const int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(terminal, 0);
        termios mode{};
        EXPECT_EQ(tcgetattr(terminal, &mode), 0);
        cfmakeraw(&mode);
        EXPECT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
        int untaken = -1;
        EXPECT_EQ(ioctl(terminal, TIOCOUTQ, &untaken), 0);
        EXPECT_EQ(untaken, 0);  // and stays so, whatever is written
        line_ = std::make_unique<SlowLine>(brick_, master, bytesPerSecond, answered);
        int32_t status = 0;
        const int32_t nxt = nxtdriver::openBrickOnTransport(
            nxtdriver::makeStreamTransport(terminal, kReplyTimeoutMs, 0, nxtdriver::LinkKind::Bluetooth),
            &status);
        EXPECT_EQ(status, NXT_OK);
        return nxt;
    }

    DriverSession session_;
    nxtsim::Brick brick_{[] {
        nxtsim::BrickConfig config;
        config.attachment = nxtsim::Attachment::Serial;
        return config;
    }()};
    std::unique_ptr<SlowLine> line_;  // stopped before the brick goes
};

// 12000 bytes at 4000 bytes a second take 3 s on the line, all of them waiting in the terminal's
// buffer when the CLOSE's reply is awaited: more than the reply timeout and those bytes at the
// rate assumed before the link has shown its own.
TEST_F(SlowHiddenLink, AStreamedDownloadEndsWhole) {
    const int32_t nxt = openOverLine(4000);
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(12000);
    const Transfer wrote = writeBrickFile(nxt, "slow.bin", data);
    EXPECT_EQ(wrote.status, NXT_OK) << nxtStatusName(wrote.status);
    const auto onBrick = brick_.file("slow.bin");
    ASSERT_TRUE(onBrick);
    EXPECT_EQ(onBrick->data, data);
}

// The brick takes the WRITEs and never answers the CLOSE: the Download fails by timeout.
TEST_F(SlowHiddenLink, ABrickThatStopsAnsweringStillFails) {
    const int32_t nxt = openOverLine(4000, /*answered=*/1);
    ASSERT_GT(nxt, 0);
    const Transfer wrote = writeBrickFile(nxt, "slow.bin", patternBytes(2000));
    EXPECT_EQ(wrote.status, NXT_ERR_TIMEOUT) << nxtStatusName(wrote.status);
}

}  // namespace
