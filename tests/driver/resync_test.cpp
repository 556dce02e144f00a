// SPDX-License-Identifier: GPL-3.0-or-later
// A stream brick whose replies are out of step with its telegrams: a reply left waiting before the
// first telegram, or one reply sent twice. The brick runs in the test (a simulated brick behind a
// socket pair, answered by a thread of its own), so the stray bytes arrive exactly where a case
// puts them; every value read afterwards must still be the one its own telegram asked for.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "sim_brick.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "transport.h"

using namespace drivertest;

namespace {

bool writeFrame(int fd, const std::vector<uint8_t>& telegram) {
    std::vector<uint8_t> frame = {static_cast<uint8_t>(telegram.size()), 0};
    frame.insert(frame.end(), telegram.begin(), telegram.end());
    return write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

bool readExactly(int fd, uint8_t* data, size_t count) {
    for (size_t done = 0; done < count;) {
        const ssize_t got = read(fd, data + done, count - done);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

struct StrayCase {
    const char* label;
    const char* waitingAtOpenHex;  // a reply frame already queued before the first telegram
    int doubledOpcode;             // the first reply to this opcode is sent twice (-1: none)
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.label; }

class StrayReplies : public ::testing::TestWithParam<StrayCase> {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        peer_ = fds[1];
        ASSERT_TRUE(brick_.addFile("data.bin", data_));
        if (*GetParam().waitingAtOpenHex) {
            ASSERT_TRUE(writeFrame(peer_, hex(GetParam().waitingAtOpenHex)));
        }
        answering_ = std::thread([this] { answer(GetParam().doubledOpcode); });
        int32_t status = 0;
        nxt_ = nxtdriver::openBrickOnTransport(nxtdriver::makeStreamTransport(fds[0], 2000), &status);
        ASSERT_EQ(status, NXT_OK);
    }
    void TearDown() override {
        sdk_close();  // closes the driver's end, which ends the answering thread
        answering_.join();
        close(peer_);
    }

    // Both copies of a doubled reply go out in one write, so the second is waiting before the
    // driver sends its next telegram.
    void answer(int doubledOpcode) {
        bool doubled = false;
        for (;;) {
            uint8_t prefix[2];
            if (!readExactly(peer_, prefix, 2)) return;
            std::vector<uint8_t> telegram(static_cast<size_t>(prefix[0] | (prefix[1] << 8)));
            if (!readExactly(peer_, telegram.data(), telegram.size())) return;
            const std::optional<std::vector<uint8_t>> reply = brick_.handleTelegram(telegram);
            if (!reply) continue;
            std::vector<uint8_t> frames = {static_cast<uint8_t>(reply->size()), 0};
            frames.insert(frames.end(), reply->begin(), reply->end());
            if (!doubled && telegram.size() > 1 && telegram[1] == doubledOpcode) {
                doubled = true;
                const std::vector<uint8_t> once = frames;
                frames.insert(frames.end(), once.begin(), once.end());
            }
            if (write(peer_, frames.data(), frames.size()) != static_cast<ssize_t>(frames.size())) return;
        }
    }

    DriverSession session_;
    nxtsim::Brick brick_;
    const std::vector<uint8_t> data_ = patternBytes(116);  // two READs of 58 bytes
    int peer_ = -1;
    std::thread answering_;
    int32_t nxt_ = 0;
};

TEST_P(StrayReplies, EveryValueAnswersItsOwnTelegram) {
    int32_t status = 0;
    uint8_t protocolMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt_, nullptr, &protocolMinor, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMinor, 124);

    const Transfer read = readBrickFile(nxt_, "data.bin");
    EXPECT_EQ(read.status, NXT_OK);
    EXPECT_EQ(read.data, data_);

    const uint8_t battery[] = {0x0B};
    uint8_t reply[4] = {};
    EXPECT_EQ(nFANTOM100_iNXT_sendDirectCommand(nxt_, 1, battery, 1, reply, 4, &status), 4u);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(reply[2] | (reply[3] << 8), 8000);
}

INSTANTIATE_TEST_SUITE_P(Stream, StrayReplies,
                         ::testing::Values(StrayCase{"BatteryReplyWaitingAtOpen", "02 0B 00 61 1E", -1},
                                           StrayCase{"FirmwareReplyWaitingAtOpen", "02 88 00 7C 01 1D 01",
                                                     -1},
                                           StrayCase{"FirmwareReplySentTwice", "", 0x88},
                                           StrayCase{"ReadReplySentTwice", "", 0x82},
                                           StrayCase{"OpenReadReplySentTwice", "", 0x80}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
