// SPDX-License-Identifier: GPL-3.0-or-later
// The driver over the serial transport: the simulated brick on a pseudo-terminal, reached as
// COM1 through NXT_RFCOMM_PREFIX and a symlink standing in for /dev/rfcomm0.
#include <gtest/gtest.h>
#include <unistd.h>

#include "sim_fixture.h"

using namespace drivertest;

namespace {

class SerialBrick : public SimFixture {
protected:
    void SetUp() override {
        nxtsim::BrickConfig config;
        config.attachment = nxtsim::Attachment::Serial;
        serve(config, /*socket=*/false, /*pty=*/true);
        ASSERT_FALSE(server_->ptyPath().empty());
        ttyPrefix_ = temp_.path() + "/rfcomm";
        ASSERT_EQ(symlink(server_->ptyPath().c_str(), (ttyPrefix_ + "0").c_str()), 0);
    }

    std::string ttyPrefix_;
    ScopedEnv rfcommHere_{"NXT_RFCOMM_PREFIX", temp_.path() + "/rfcomm"};
};

TEST_F(SerialBrick, WorksAsComOne) {
    EXPECT_EQ(resourceNames(), std::vector<std::string>{"COM1::" + ttyPrefix_ + "0"});
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    char name[NXT_NAME_BUFFER_SIZE];
    uint32_t freeFlash = 0;
    int32_t status = 0;
    nFANTOM100_iNXT_getDeviceInfo(nxt, name, nullptr, nullptr, &freeFlash, &status);
    ASSERT_EQ(status, NXT_OK) << nxtStatusName(status);
    EXPECT_STREQ(name, "NXT");

    // Bytes a terminal would take for control characters (XON/XOFF, CR, ^C, ^D) pass unchanged.
    std::vector<uint8_t> data = patternBytes(600);
    for (uint8_t control : {0x03, 0x04, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF}) data.push_back(control);
    ASSERT_EQ(writeBrickFile(nxt, "tty.bin", data).status, NXT_OK);
    ASSERT_TRUE(brick_->file("tty.bin"));
    EXPECT_EQ(brick_->file("tty.bin")->data, data);
    const Transfer read = readBrickFile(nxt, "tty.bin");
    EXPECT_EQ(read.status, NXT_OK);
    EXPECT_EQ(read.data, data);
}

TEST_F(SerialBrick, StoppedSimulatorIsALostLink) {
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    server_->stop();
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_LT(status, 0);
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
}

}  // namespace
