// SPDX-License-Identifier: GPL-3.0-or-later
// The driver over the serial transport: the simulated brick on a pseudo-terminal, reached as
// COM1 through NXT_RFCOMM_PREFIX and a symlink standing in for /dev/rfcomm0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// A bound rfcomm tty keeps the record of the brick handles it left taken under its brick's
// Bluetooth address, which the kernel shows beside the tty (here a folder standing in for it);
// a tty the kernel shows no address for keeps them in memory only, as before.
TEST_F(SerialBrick, ABoundPortKeepsItsLeftoverHandlesUnderItsBricksAddress) {
    const std::string ttyClass = temp_.path() + "/tty-class";
    ScopedEnv ttyClassHere("NXT_TTY_CLASS_DIR", ttyClass);
    const std::string record =
        std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quarvel/handles-bt-0016530A757B";
    struct Case {
        const char* label;
        const char* shownAddress;  // nullptr: no address shown
        bool recorded;
    };
    for (const Case& c : {Case{"bound", "00:16:53:0a:75:7b\n", true}, Case{"shown nothing", nullptr, false},
                          Case{"no address", "00:16:53:0a:75\n", false}}) {
        std::filesystem::remove_all(ttyClass);
        if (c.shownAddress) {
            std::filesystem::create_directories(ttyClass + "/rfcomm0");
            std::ofstream(ttyClass + "/rfcomm0/address") << c.shownAddress;
        }
        const int32_t nxt = openFirstBrick();
        ASSERT_GT(nxt, 0) << c.label;
        // A search that found a file holds its handle until it is closed.
        int32_t status = 0;
        const int32_t search = nFANTOM100_iNXT_createFileIterator(nxt, "*.*", &status);
        ASSERT_EQ(status, NXT_OK) << c.label;
        EXPECT_EQ(std::filesystem::exists(record), c.recorded) << c.label;
        // Its CLOSE goes without a reply; the next answer shows it carried out.
        nFANTOM100_iNXT_destroyFileIterator(nxt, search, &status);
        nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_FALSE(std::filesystem::exists(record)) << c.label;
        nFANTOM100_destroyNXT(nxt, &status);
    }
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
