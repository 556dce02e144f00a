// SPDX-License-Identifier: GPL-3.0-or-later
// The window with a brick on a stand-in USB bus: a brick this user may not open gives the failure
// box with the udev and plugdev remedy (a simulated one served by another user names that
// instead), one in firmware-update mode is named so, and "Trennen" releases the brick's USB
// interface at once, after which the brick connects again.
#include "app_session.h"

#include "fake_usb.h"
#include "support/foreign_listener.h"

namespace {

class UsbWindow : public AppSession {
protected:
    drivertest::FakeUsb::Device& plugIn(bool accessDenied) {
        drivertest::FakeUsb::Device device;
        device.serial = "0016530A757B";
        device.accessDenied = accessDenied;
        device.handler = [this](std::span<const uint8_t> telegram) {
            return brick_.handleTelegram(telegram);
        };
        return usb_.addDevice(std::move(device));
    }
    int claims(drivertest::FakeUsb::Device& device) {
        int now = 0;
        usb_.inspect([&] { now = device.claims; });
        return now;
    }

    drivertest::FakeUsb usb_;  // installed before start-up, removed after shut-down
    nxtsim::Brick brick_{[] {
        nxtsim::BrickConfig config;
        config.name = "Robo";
        return config;
    }()};
};

TEST_F(UsbWindow, ABrickWithoutAccessRightsNamesTheUdevRuleAndPlugdev) {
    plugIn(true);
    const ui::testing::MessageBoxTexts box = connectThrough(menuItems::kUsb);
    EXPECT_EQ(box.title, "Keine Verbindung");
    const std::string firstLine = "Konnte keine Verbindung herstellen.\n";
    ASSERT_EQ(box.text.substr(0, firstLine.size()), firstLine);
    const std::string cause = box.text.substr(firstLine.size());
    EXPECT_NE(cause.find("Zugriffsrechte"), std::string::npos) << cause;
    EXPECT_NE(cause.find("udev-Regel 70-quarvel-nxt.rules"), std::string::npos) << cause;
    EXPECT_NE(cause.find("Gruppe plugdev"), std::string::npos) << cause;
    EXPECT_EQ(cause.find("nxt-sim"), std::string::npos) << cause;
    EXPECT_EQ(currentBrickHandle.load(), 0);
}

// A simulated USB brick whose socket another user listens on: the driver refuses the peer, and
// the box names that cause, not the USB rights. Runs as root, to listen as another user.
TEST_F(UsbWindow, ASimulatedBrickServedByAnotherUserIsNamedSo) {
    const testsupport::ForeignListener other(runtimeDir_.file("usb-001653AABBCC.sock"));
    ASSERT_TRUE(other.listening()) << "run as root";
    const ui::testing::MessageBoxTexts box = connectThrough(menuItems::kUsb);
    EXPECT_EQ(box.title, "Keine Verbindung");
    EXPECT_EQ(box.text,
              "Konnte keine Verbindung herstellen.\n"
              "Keine Zugriffsrechte auf den simulierten NXT: sein nxt-sim l\xE4uft unter einem anderen "
              "Benutzer. nxt-sim als dieser Benutzer starten, dann erneut verbinden.");
    EXPECT_EQ(currentBrickHandle.load(), 0);
}

TEST_F(UsbWindow, ABrickInFirmwareUpdateModeIsNamedSo) {
    drivertest::FakeUsb::Device samba;
    samba.vendorId = 0x03EB;
    samba.productId = 0x6124;
    usb_.addDevice(std::move(samba));
    // The box offers the firmware write at once; declined here.
    const auto boxes = boxesShownBy([this] { chooseMenuItem(menuItems::kUsb); }, {ui::testing::Answer::No});
    ASSERT_EQ(boxes.size(), 1u);
    const ui::testing::MessageBoxTexts& box = boxes.front();
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(box.title, "Keine Verbindung");
    EXPECT_NE(box.text.find("\nDer NXT ist im Firmware-Update-Modus (USB 03eb:6124"), std::string::npos)
        << box.text;
}

TEST_F(UsbWindow, TrennenReleasesTheInterfaceAndTheBrickConnectsAgain) {
    drivertest::FakeUsb::Device& device = plugIn(false);
    connectUsb();
    ASSERT_EQ(ui::statusText(statusFields::kConnection), "Verbunden mit Robo");
    EXPECT_EQ(claims(device), 1);

    chooseMenuItem(menuItems::kDisconnect);
    EXPECT_EQ(claims(device), 0) << "another program may claim the brick now";
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Keine Verbindung");

    connectUsb();
    EXPECT_EQ(claims(device), 1);
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Verbunden mit Robo");
}

}  // namespace
