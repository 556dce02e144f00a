// SPDX-License-Identifier: GPL-3.0-or-later
// The connection attempt from the "Verbindung" menu, against simulated bricks served in this
// process: each item connects with its own PortSelector, the result becomes the current
// BrickHandle at once, and a failed attempt drops a brick connected before.
#include "app_fixture.h"

#include "app/app_state.h"
#include "app/lifecycle.h"
#include "app/widget_ids.h"
#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_server.h"

#include <memory>

namespace {

class ConnectionAttempt : public ::testing::Test {
protected:
    void SetUp() override {
        serve("UsbBrick", nxtsim::Attachment::Usb, 0x01);
        serve("Com3Brick", nxtsim::Attachment::Serial, 0x03);
        serve("BthBrick", nxtsim::Attachment::Bluetooth, 0x0B);
        ASSERT_EQ(startUp(), StartResult::Started);
    }
    void TearDown() override {
        shutDown();
        servers_.clear();
        bricks_.clear();
    }

    // A brick with its own name and address; a serial one sits on COM3, a Bluetooth one takes
    // the link's passkey.
    void serve(const std::string& name, nxtsim::Attachment attachment, uint8_t addressEnd) {
        nxtsim::BrickConfig config;
        config.name = name;
        config.attachment = attachment;
        config.btAddress[5] = addressEnd;
        config.comPort = 3;
        config.passkey = bluetoothPasskey();
        bricks_.push_back(std::make_unique<nxtsim::Brick>(std::move(config)));
        nxtsim::ServerOptions options;
        options.runtimeDir = simulators_.path();
        std::string error;
        auto server = nxtsim::Server::start(*bricks_.back(), options, &error);
        ASSERT_NE(server, nullptr) << error;
        servers_.push_back(std::move(server));
    }

    static void choose(ui::MenuItemId item) {
        // Every attempt ends with its box (success or failure); a Bluetooth one asks for the
        // passkey first, kept as proposed.
        if (item == menuItems::kBluetooth) ui::testing::answerNextPasskeyDialog(std::nullopt, false, true);
        ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
        ASSERT_TRUE(ui::testing::triggerMenuItem(item));
        ASSERT_TRUE(dispatchNextEvent());
    }

    PrivateSimulatorFolder simulators_;
    std::vector<std::unique_ptr<nxtsim::Brick>> bricks_;
    std::vector<std::unique_ptr<nxtsim::Server>> servers_;
};

TEST_F(ConnectionAttempt, EachItemConnectsTheBrickAttachedItsWay) {
    const struct {
        ui::MenuItemId item;
        std::string brickName;
    } cases[] = {{9, "UsbBrick"}, {3, "Com3Brick"}, {10, "BthBrick"}};
    for (const auto& c : cases) {
        choose(c.item);
        const int32_t handle = currentBrickHandle.load();
        ASSERT_GT(handle, 0) << c.brickName;
        EXPECT_EQ(getBrickName(handle), c.brickName);
    }
    EXPECT_EQ(quitFlag.load(), 0);
}

TEST_F(ConnectionAttempt, AFailedAttemptLeavesNoBrickConnected) {
    choose(9);
    ASSERT_GT(currentBrickHandle.load(), 0);
    choose(5);  // nothing on COM5
    EXPECT_EQ(currentBrickHandle.load(), 0);
}

}  // namespace
