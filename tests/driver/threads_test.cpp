// Several threads on one brick: file transfers on one thread while another polls with direct
// commands never mix telegrams; a brick unplugged while a transfer runs ends it with a
// negative status; sdk_close waits for an exchange in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sim_fixture.h"

using namespace drivertest;

namespace {

class SharedBrick : public SimFixture {};

TEST_F(SharedBrick, TransfersAndPollingInterleaveOnlyWholeExchanges) {
    serve();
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

TEST_F(SharedBrick, UnpluggedDuringATransferEndsItWithAnError) {
    nxtsim::BrickConfig config;
    config.latencyMicroseconds = 500;  // long enough a transfer to pull the plug in its middle
    serve(config);
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(60000);
    Transfer written;
    std::thread writer([&] { written = writeBrickFile(nxt, "big.bin", data); });
    EXPECT_TRUE(waitUntil([&] { return brick_->telegramCount() > 20; }));
    server_->unplug();
    writer.join();
    EXPECT_LT(written.status, 0) << nxtStatusName(written.status);
    EXPECT_LT(written.movedBytes, data.size());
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

}  // namespace
