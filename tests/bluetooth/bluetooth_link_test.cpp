// SPDX-License-Identifier: GPL-3.0-or-later
// Bluetooth end to end without a radio: BlueZ is the stand-in on the private bus, the RFCOMM
// connect step is replaced by a socketpair with a simulated brick on its far end. The link's
// connectBrick with the Bluetooth selector searches, pairs with the link's passkey and opens the
// brick; the driver's own operations then meet the faults of a radio link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "bluetooth.h"
#include "brick_link.h"
#include "mock_bluez.h"
#include "nxt_driver.h"
#include "sim_brick.h"
#include "socketpair_brick.h"
#include "support/temp_dir.h"

namespace {

using bluetooth_test::kNxtClass;
using bluetooth_test::LinkBehaviour;
using bluetooth_test::MockBluez;
using bluetooth_test::RemoteDevice;
using bluetooth_test::SocketpairBrick;
using testsupport::TempDir;

constexpr const char* kBrickAddress = "00:16:53:0A:75:7B";

nxtsim::BrickConfig brickConfig() {
    nxtsim::BrickConfig config;
    config.name = "Rover";
    config.attachment = nxtsim::Attachment::Bluetooth;
    config.passkey = "6093";
    return config;
}

// The driver sees only the stand-in's Bluetooth bricks: no simulated ones, no rfcomm ttys, and
// the link's default passkey whatever the user's configuration says.
class BluetoothEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mock_.connected()) << "no private bus: run through run_with_mock_bluez.sh";
        ASSERT_TRUE(mock_.clear()) << mock_.lastError();
        ASSERT_TRUE(mock_.addAdapter("hci0", true)) << mock_.lastError();
        setenv("NXT_SIM_DIR", (emptyDir_.path() + "/sim").c_str(), 1);
        setenv("NXT_RFCOMM_PREFIX", (emptyDir_.path() + "/rfcomm").c_str(), 1);
        setenv("XDG_CONFIG_HOME", emptyDir_.path().c_str(), 1);
        std::filesystem::create_directory(emptyDir_.path() + "/sim");
        std::filesystem::permissions(emptyDir_.path() + "/sim", std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        nxtdriver::bluetooth::setRfcommConnector({});
        link_.reset();
    }

    // Every RFCOMM connect reaches this brick, over a socketpair made for it.
    void serveBrick(LinkBehaviour behaviour) {
        link_ = std::make_unique<SocketpairBrick>(brick_, behaviour);
        nxtdriver::bluetooth::setRfcommConnector([this](const std::string& address, int, int32_t* status) {
            connectedAddress_ = address;
            const int fd = link_->takeDriverEnd();
            *status = fd >= 0 ? NXT_OK : NXT_ERR_BT_UNREACHABLE;
            return fd;
        });
    }

    TempDir emptyDir_;
    MockBluez mock_;
    nxtsim::Brick brick_{brickConfig()};
    std::unique_ptr<SocketpairBrick> link_;
    std::string connectedAddress_;
};

TEST_F(BluetoothEndToEnd, ConnectBrickSearchesPairsAndTalksToTheBrick) {
    // Unpaired, it shows up a moment into the link's ten-second search.
    ASSERT_TRUE(mock_.addDevice("hci0", {.address = kBrickAddress,
                                         .name = "Rover",
                                         .classOfDevice = kNxtClass,
                                         .passkey = "6093",
                                         .appearAfterMs = 200}));
    serveBrick(LinkBehaviour::Answer);
    startLink();
    const auto start = std::chrono::steady_clock::now();
    const int32_t brick = connectBrick(6, -1);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("[ connect ] connectBrick(6, -1) took %lld ms\n", static_cast<long long>(elapsedMs));
    ASSERT_GT(brick, 0);
    EXPECT_EQ(kBrickAddress, connectedAddress_);
    EXPECT_EQ(1u, mock_.pairCallCount());
    EXPECT_EQ("Rover", getBrickName(brick));
    EXPECT_EQ("01.1240 / 01.029", getVersionText(brick));
    EXPECT_EQ(static_cast<int32_t>(brick_.freeFlashBytes()), getFreeFlash(brick));
    EXPECT_GE(link_->framesAnswered(), 3u);
    stopLink();
}

struct LinkFault {
    const char* scenario;
    LinkBehaviour behaviour;
    int32_t firstStatus;  // of the first exchange
    bool firstAnswered;   // the first exchange's reply came
};

// A failing case prints its name, not its bytes.
void PrintTo(const LinkFault& c, std::ostream* os) { *os << c.scenario; }

class BluetoothLinkFault : public BluetoothEndToEnd, public ::testing::WithParamInterface<LinkFault> {};

// Opens the paired brick through the driver's own search, then makes three exchanges.
TEST_P(BluetoothLinkFault, TheFirstExchangeShowsTheFaultAndALostLinkStaysLost) {
    const LinkFault& fault = GetParam();
    ASSERT_TRUE(mock_.addDevice("hci0", {.address = kBrickAddress,
                                         .name = "Rover",
                                         .classOfDevice = kNxtClass,
                                         .paired = true,
                                         .passkey = "6093"}));
    serveBrick(fault.behaviour);
    sdk_init();
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(1, 50, &status);
    ASSERT_EQ(NXT_OK, status);
    char name[NXT_NAME_BUFFER_SIZE];
    nFANTOM100_iNXTIterator_getName(iterator, name, &status);
    EXPECT_STREQ("BTH::00:16:53:0A:75:7B::Rover", name);
    const int32_t brick = nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    ASSERT_EQ(NXT_OK, status);

    auto firmwareVersion = [&](uint8_t* firmwareMinor) {
        int32_t exchangeStatus = 0;
        uint8_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0;
        nFANTOM100_iNXT_getFirmwareVersion(brick, &protocolMajor, &protocolMinor, &firmwareMajor,
                                           firmwareMinor, &exchangeStatus);
        return exchangeStatus;
    };
    uint8_t firmwareMinor = 0;
    EXPECT_EQ(fault.firstStatus, firmwareVersion(&firmwareMinor));
    EXPECT_EQ(fault.firstAnswered ? 29 : 0, firmwareMinor);
    const int32_t expectedLater = fault.behaviour == LinkBehaviour::SplitReplies ? NXT_OK : NXT_ERR_LINK_LOST;
    EXPECT_EQ(expectedLater, firmwareVersion(&firmwareMinor));
    EXPECT_EQ(expectedLater, firmwareVersion(&firmwareMinor));
    nFANTOM100_destroyNXTIterator(iterator, &status);
    sdk_close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BluetoothLinkFault,
    ::testing::Values(
        LinkFault{"SplitReplies", LinkBehaviour::SplitReplies, NXT_OK, true},
        LinkFault{"PeerClosedAfterTheFirstReply", LinkBehaviour::HangUpAfterFirst, NXT_OK, true},
        LinkFault{"WriteAfterThePeerClosed", LinkBehaviour::HangUpAtOnce, NXT_ERR_LINK_LOST, false},
        LinkFault{"PeerClosedWithOurBytesUnread", LinkBehaviour::ResetWithUnread, NXT_ERR_LINK_LOST, false},
        LinkFault{"SilentBrick", LinkBehaviour::Silent, NXT_ERR_TIMEOUT, false}),
    [](const ::testing::TestParamInfo<LinkFault>& info) { return std::string(info.param.scenario); });

}  // namespace
