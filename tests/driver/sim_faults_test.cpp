// SPDX-License-Identifier: GPL-3.0-or-later
// Link faults against the simulated brick over its socket: a link dropped in the middle of a
// transfer, replies that echo the wrong opcode, a brick that stops answering. Each ends in a
// negative status within the reply timeout, and a lost connection stays lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "sim_fixture.h"

using namespace drivertest;

namespace {

class SimFaults : public SimFixture {};

TEST_F(SimFaults, LinkDroppedMidTransferLosesTheConnection) {
    nxtsim::BrickConfig config;
    config.dropLinkAfterTelegrams = 20;
    serve(config);
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(4000);
    const Transfer written = writeBrickFile(nxt, "cut.bin", data);
    // The WRITEs go without replies, so the loss shows at the latest when the CLOSE goes unanswered.
    EXPECT_EQ(written.status, NXT_ERR_LINK_LOST) << nxtStatusName(written.status);
    EXPECT_FALSE(brick_->file("cut.bin"));  // never completed, so never visible

    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
}

// With its WRITEs unanswered, a Download learns that the link is gone at its CLOSE. The handle
// stays taken on the brick (four such, and every write buffer is used up) unless the next
// connection gives it back: in the same process from memory, after a restart of the driver (as
// in a new process) from the brick's record on disk. (That CLOSE completes the file: all its
// bytes had arrived.)
TEST_F(SimFaults, AHandleWhoseCloseWasNotAnsweredIsGivenBackByTheNextConnection) {
    serve();
    const std::vector<uint8_t> data = patternBytes(100);
    for (bool restartDriver : {false, true}) {
        SCOPED_TRACE(restartDriver ? "the driver restarted between the cuts" : "one driver session");
        for (int cut = 0; cut < 5; ++cut) {
            const int32_t nxt = openFirstBrick();
            ASSERT_GT(nxt, 0);
            server_->cutLinkAfter(3);  // OPEN WRITE and two WRITEs, then the CLOSE is cut
            const std::string name = "cut" + std::to_string(restartDriver) + std::to_string(cut) + ".bin";
            const Transfer written = writeBrickFile(nxt, name, data);
            EXPECT_EQ(written.status, NXT_ERR_LINK_LOST) << nxtStatusName(written.status);
            if (restartDriver) {
                sdk_close();
                sdk_init();
            }
        }
        const int32_t nxt = openFirstBrick();
        ASSERT_GT(nxt, 0);
        const std::string whole = "whole" + std::to_string(restartDriver) + ".bin";
        EXPECT_EQ(writeBrickFile(nxt, whole, data).status, NXT_OK);
        EXPECT_EQ(readBrickFile(nxt, whole).data, data);
        EXPECT_TRUE(std::filesystem::is_empty(temp_.path() + "/quarvel")) << "nothing left to give back";
    }
}

// A brick frees the sectors of a file closed short, but reports the lower free flash until its
// next OPEN WRITE or DELETE: the connection that closes such a leftover sets the figure right.
TEST_F(SimFaults, AWriteLeftOpenByACutGivesItsRoomBackAtTheNextConnection) {
    nxtsim::BrickConfig config;
    config.settingsFile = false;
    serve(config);
    const uint32_t freeBefore = brick_->freeFlashBytes();
    int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    server_->cutLinkAfter(20);  // OPEN WRITE and 19 of the 984 WRITEs
    EXPECT_NE(writeBrickFile(nxt, "big.bin", patternBytes(60000)).status, NXT_OK);
    nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    uint32_t freeFlash = 0;
    int32_t status = 0;
    nFANTOM100_iNXT_getDeviceInfo(nxt, nullptr, nullptr, nullptr, &freeFlash, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(freeFlash, freeBefore);
    EXPECT_TRUE(brick_->files().empty());
}

TEST_F(SimFaults, WrongEchoIsAMismatchThatLosesTheConnection) {
    nxtsim::BrickConfig config;
    config.wrongOpcode = true;
    serve(config);
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_OPCODE_MISMATCH);
    const uint8_t keepAlive[] = {0x0D};
    uint8_t reply[6] = {};
    EXPECT_EQ(nFANTOM100_iNXT_sendDirectCommand(nxt, 1, keepAlive, 1, reply, 6, &status), 0u);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
    // A new open is not handed the lost connection: its telegram reaches the brick again.
    const int32_t again = openFirstBrick();
    ASSERT_GT(again, 0);
    EXPECT_EQ(nFANTOM100_iNXT_sendDirectCommand(again, 1, keepAlive, 1, reply, 6, &status), 0u);
    EXPECT_EQ(status, NXT_ERR_OPCODE_MISMATCH);
}

TEST_F(SimFaults, SilentBrickTimesOutThenStaysLost) {
    nxtsim::BrickConfig config;
    config.stopAnsweringAfterTelegrams = 1;
    serve(config);
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    ASSERT_EQ(status, NXT_OK);

    const auto start = std::chrono::steady_clock::now();
    nFANTOM100_iNXT_getDeviceInfo(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_TIMEOUT);
    // Bounded: the reply timeout, not a hang (generous for loaded sanitizer runs).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    const uint32_t sent = brick_->telegramCount();
    nFANTOM100_iNXT_getDeviceInfo(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
    EXPECT_EQ(brick_->telegramCount(), sent);
}

}  // namespace
