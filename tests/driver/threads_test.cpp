// SPDX-License-Identifier: GPL-3.0-or-later
// Several threads on one brick: file transfers on one thread while another polls with direct
// commands never mix telegrams, over USB and while long Bluetooth replies come; a brick unplugged while a transfer runs ends it with a
// negative status; sdk_close waits for an exchange in flight; opening a simulator that accepts
// no connection fails at once instead of blocking the opening thread.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <ostream>
#include <thread>

#include "sim_fixture.h"

using namespace drivertest;

namespace {

class SharedBrick : public SimFixture {};

struct LinkCase {
    const char* name;
    nxtsim::Attachment attachment;
    uint32_t bytesPerSecond;
};

// A failing case prints its name, not its bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class SharedBrickOnEachLink : public SimFixture, public testing::WithParamInterface<LinkCase> {};

// Over Bluetooth (a COM brick with a line rate) the reads are long READs, whose replies take a
// while to come: a poll sent meanwhile would lose its reply, so none may be.
TEST_P(SharedBrickOnEachLink, TransfersAndPollingInterleaveOnlyWholeExchanges) {
    nxtsim::BrickConfig config;
    config.attachment = GetParam().attachment;
    config.bluetoothBytesPerSecond = GetParam().bytesPerSecond;
    serve(config);
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    std::atomic<bool> done{false};
    std::atomic<int> pollFailures{0}, polls{0};
    std::thread poller([&] {
        const uint8_t battery[] = {0x0B};
        while (!done) {
            uint8_t reply[4] = {};
            int32_t status = 0;
            nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status);
            if (status != NXT_OK || reply[0] != 0x0B || (reply[2] | (reply[3] << 8)) != 8000) ++pollFailures;
            ++polls;
        }
    });
    // A second brick handle to the same brick, as a second connectBrick would give.
    const int32_t sameBrick = openFirstBrick();
    for (int round = 0; round < 5; ++round) {
        const std::string name = "t" + std::to_string(round) + ".bin";
        const std::vector<uint8_t> data = patternBytes(1500 + static_cast<size_t>(round));
        const int32_t writer = round % 2 ? sameBrick : nxt;
        EXPECT_EQ(writeBrickFile(writer, name, data).status, NXT_OK);
        const Transfer read = readBrickFile(nxt, name);
        EXPECT_EQ(read.status, NXT_OK);
        EXPECT_EQ(read.data, data);
    }
    EXPECT_TRUE(waitUntil([&] { return polls > 10; }));
    done = true;
    poller.join();
    EXPECT_EQ(pollFailures, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, SharedBrickOnEachLink,
                         testing::Values(LinkCase{"Usb", nxtsim::Attachment::Usb, 0},
                                         LinkCase{"BluetoothSerialPort", nxtsim::Attachment::Serial, 20000}),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

// The brick is unplugged halfway through the data of a write.
TEST_F(SharedBrick, UnpluggedDuringATransferEndsItWithAnError) {
    nxtsim::BrickConfig config;
    config.dropLinkAfterWrittenBytes = 30000;
    serve(config);
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const Transfer written = writeBrickFile(nxt, "big.bin", patternBytes(60000));
    EXPECT_LT(written.status, 0) << nxtStatusName(written.status);
    EXPECT_FALSE(brick_->file("big.bin"));
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
}

TEST_F(SharedBrick, CloseWaitsForTheExchangeInFlight) {
    nxtsim::BrickConfig config;
    config.latencyMicroseconds = 200;
    serve(config);
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    std::atomic<bool> started{false};
    std::atomic<int32_t> lastStatus{0};
    std::thread worker([&] {
        const uint8_t battery[] = {0x0B};
        for (;;) {
            uint8_t reply[4];
            int32_t status = 0;
            nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status);
            started = true;
            if (status != NXT_OK) {
                lastStatus = status;
                return;
            }
        }
    });
    EXPECT_TRUE(waitUntil([&] { return started.load(); }));
    sdk_close();
    worker.join();
    EXPECT_TRUE(lastStatus == NXT_ERR_NOT_STARTED || lastStatus == NXT_ERR_LINK_LOST)
        << nxtStatusName(lastStatus);
    sdk_init();  // for the fixture's own sdk_close
}

// A simulator that has stopped accepting (frozen, or its server thread wedged): its socket is
// still there, but the listen backlog is full. A blocking connect would wait for a place in it
// for ever; opening the brick must fail within a bound instead.
class StuckSimulator : public SimFixture {
protected:
    void SetUp() override {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = temp_.path() + "/usb-0016530A757B.sock";
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(listener_, 0), 0);
        // Fill the backlog with connections nobody accepts.
        for (int i = 0; i < 64; ++i) {
            const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ASSERT_GE(client, 0);
            if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
                close(client);
                break;
            }
            queued_.push_back(client);
        }
        ASSERT_FALSE(queued_.empty());
    }
    void TearDown() override {
        closeListener();
        for (int fd : queued_) close(fd);
    }
    // Closing the listener also wakes a connect that is waiting for the backlog.
    void closeListener() {
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }

    int listener_ = -1;
    std::vector<int> queued_;
};

TEST_F(StuckSimulator, OpeningItFailsAtOnce) {
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
    ASSERT_EQ(status, NXT_OK);
    std::promise<std::pair<int32_t, int32_t>> opened;
    std::future<std::pair<int32_t, int32_t>> result = opened.get_future();
    std::thread opener([&] {
        int32_t openStatus = 0;
        const int32_t nxt = nFANTOM100_iNXTIterator_getNXT(iterator, &openStatus);
        opened.set_value({nxt, openStatus});
    });
    const bool finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    closeListener();  // frees the opener if it is stuck, so that the test can end either way
    opener.join();
    EXPECT_TRUE(finished) << "opening blocked on the full backlog";
    const auto [nxt, openStatus] = result.get();
    EXPECT_EQ(nxt, 0);
    EXPECT_LT(openStatus, 0) << nxtStatusName(openStatus);
    nFANTOM100_destroyNXTIterator(iterator, &status);
}

}  // namespace
