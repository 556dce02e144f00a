// SPDX-License-Identifier: GPL-3.0-or-later
// The connection flow through the real menu, boxes and status poller: connecting over USB, a COM
// port and Bluetooth (right and wrong passkey), the status bar of a connected brick, a failed
// attempt that drops a connected brick, and a brick that is unplugged.
#include "app_session.h"

#include "app/interface_texts.h"

namespace {

using ui::testing::MessageBoxTexts;

struct ConnectCase {
    const char* label;
    nxtsim::Attachment attachment;
    int comPort;
    std::string passkey;  // the brick's; the program's is the default "6093"
    ui::MenuItemId menuItem;
    bool connects;
    const char* causeMentions = "";      // a failure's second line names its cause and remedy with this
    const char* typedPasskey = nullptr;  // typed into the passkey dialog before pairing (none: kept)
};

// A failing case prints its name, not its bytes.
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.label; }

// AppSession is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base. Each row gets its own start-up, runtime folder
// and shut-down.
class ConnectThroughMenu : public AppSession, public testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectThroughMenu, ShowsItsBoxAndThenTheBrick) {
    const ConnectCase& c = GetParam();
    nxtsim::BrickConfig config;
    config.attachment = c.attachment;
    config.comPort = c.comPort;
    config.passkey = c.passkey;
    config.name = "Robo";
    config.batteryMillivolts = 7321;
    SimulatedBrick& sim = addBrick(config);
    sim.brick.addFile("song.rso", {0x01, 0x02});
    // The passkey dialog comes before Quarvel pairs with a Bluetooth brick.
    const bool pairs = c.attachment == nxtsim::Attachment::Bluetooth && c.menuItem == menuItems::kBluetooth;
    if (pairs) {
        ui::testing::answerNextPasskeyDialog(
            c.typedPasskey ? std::optional<std::string>(c.typedPasskey) : std::nullopt, false, true);
    }

    const MessageBoxTexts box = connectThrough(c.menuItem);
    const std::vector<ui::testing::PasskeyDialogTexts> passkeyDialogs =
        ui::testing::takeAnsweredPasskeyDialogs();
    EXPECT_EQ(passkeyDialogs.size(), pairs ? 1u : 0u);
    if (pairs && !passkeyDialogs.empty()) {
        EXPECT_EQ(passkeyDialogs[0].passkey, "6093");
    }
    if (!c.connects) {
        EXPECT_EQ(box.title, "Keine Verbindung");
        const std::string firstLine = "Konnte keine Verbindung herstellen.\n";
        EXPECT_EQ(box.text.substr(0, firstLine.size()), firstLine);
        EXPECT_NE(box.text.find(c.causeMentions, firstLine.size()), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find('\n', firstLine.size()), std::string::npos) << "one line more";
        EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(currentBrickHandle.load(), 0);
        EXPECT_EQ(ui::statusText(statusFields::kConnection), "Keine Verbindung");
        EXPECT_EQ(ui::itemCount(widgets::kBrickFileTree), 0);
        return;
    }
    EXPECT_EQ(box.title, "Verbindung erfolgreich");
    EXPECT_EQ(box.text, "Verbindung zum NXT hergestellt.");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_GT(currentBrickHandle.load(), 0);
    // The refresh ran right after the box, before any further event. Every brick holds its
    // settings file.
    EXPECT_EQ(treeItems(),
              (std::vector<std::string>{"0 Sounds", "1 song.rso", "0 Programme", "1 NVConfig.sys"}));
    ASSERT_TRUE(waitUntil([] { return ui::statusText(statusFields::kConnection) == "Verbunden mit Robo"; }));
    EXPECT_EQ(ui::statusText(statusFields::kVersion), "Version 1.0");
    EXPECT_EQ(ui::statusText(statusFields::kBrickVersion), "Version: 01.1240 / 01.029");
    EXPECT_EQ(ui::statusText(statusFields::kBattery), "Batterie: 7321 mV");
    EXPECT_EQ(ui::statusText(statusFields::kFreeFlash),
              "Freier Speicher: " + std::to_string(sim.brick.freeFlashBytes()) + " byte");
}

INSTANTIATE_TEST_SUITE_P(
    Attachments, ConnectThroughMenu,
    testing::Values(
        ConnectCase{"Usb", nxtsim::Attachment::Usb, 1, "1234", menuItems::kUsb, true},
        ConnectCase{"Com3", nxtsim::Attachment::Serial, 3, "1234", menuItems::comItem(3), true},
        ConnectCase{"Com3BrickOnCom4", nxtsim::Attachment::Serial, 4, "1234", menuItems::comItem(3), false,
                    "/dev/rfcomm2 fehlt: den NXT mit \"sudo rfcomm bind 2 "},
        ConnectCase{"UsbBrickAsked", nxtsim::Attachment::Usb, 1, "1234", menuItems::kBluetooth, false,
                    "Bluetooth ist nicht bereit: BlueZ l\xE4uft nicht"},  // the test's system bus is gone
        ConnectCase{"BluetoothRightPasskey", nxtsim::Attachment::Bluetooth, 1, "6093", menuItems::kBluetooth,
                    true},
        ConnectCase{"BluetoothWrongPasskey", nxtsim::Attachment::Bluetooth, 1, "1111", menuItems::kBluetooth,
                    false, "Der NXT hat den Passkey 6093 abgelehnt"},
        ConnectCase{"BluetoothBricksOwnPasskeyTyped", nxtsim::Attachment::Bluetooth, 1, "1234",
                    menuItems::kBluetooth, true, "", "1234"}),
    [](const testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.label); });

TEST_F(AppSession, StartsDisconnectedWithSlidersInTheMiddle) {
    // Waits for the third slider only; the loop at the end reads all three without waiting, so it
    // counts on the others being set by then.
    ASSERT_TRUE(waitUntil([] { return ui::sliderPosition(widgets::motorSlider(2)) == 100; }));
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Keine Verbindung");
    EXPECT_EQ(ui::statusText(statusFields::kBrickVersion), "Keine Brick Version");
    EXPECT_EQ(ui::statusText(statusFields::kBattery), "Keine Brick Batterie");
    EXPECT_EQ(ui::statusText(statusFields::kFreeFlash), "");
    for (int port = 0; port < 3; ++port) EXPECT_EQ(ui::sliderPosition(widgets::motorSlider(port)), 100);
}

TEST_F(AppSession, ABrickWithoutANameShowsVerbundenAlone) {
    nxtsim::BrickConfig config;
    config.name = "";
    addBrick(config);
    connectUsb();
    // connectUsb accepts any text starting with "Verbunden"; the exact comparison shows that no "
    // mit " with an empty name follows.
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Verbunden");
}

TEST_F(AppSession, AFailedAttemptWhileConnectedLeavesTheProgramDisconnected) {
    SimulatedBrick& sim = addBrick();
    sim.brick.addFile("prog.rxe", {0x01});
    connectUsb();
    ASSERT_EQ(ui::itemCount(widgets::kBrickFileTree), 3);  // Programme, prog.rxe, NVConfig.sys

    const MessageBoxTexts box = connectThrough(menuItems::comItem(5));  // COM5: no brick there
    EXPECT_EQ(box.title, "Keine Verbindung");
    EXPECT_EQ(currentBrickHandle.load(), 0);
    // The handle is zero as soon as the attempt is over, but the bar and the tree are given time
    // to follow; both must hold at the same moment.
    EXPECT_TRUE(waitUntil([] {
        return ui::statusText(statusFields::kConnection) == "Keine Verbindung" &&
               ui::itemCount(widgets::kBrickFileTree) == 0;
    }));
}

TEST_F(AppSession, AnUnpluggedBrickIsShownDisconnectedWithItsContentGone) {
    SimulatedBrick& sim = addBrick();
    sim.brick.addDemoFiles();
    connectUsb();
    ASSERT_GT(ui::itemCount(widgets::kBrickFileTree), 0);
    ASSERT_GT(ui::itemCount(widgets::kModuleList), 0);
    ui::setSliderPosition(widgets::motorSlider(0), 180);

    sim.server->unplug();
    // A pass is at most a second of pause plus its exchanges; two passes fit well in the bound.
    EXPECT_TRUE(waitUntil([] { return currentBrickHandle.load() == 0; }, 2 * waitBoundMs));
    EXPECT_TRUE(waitUntil([] {
        return ui::statusText(statusFields::kConnection) == "Keine Verbindung" &&
               ui::itemCount(widgets::kBrickFileTree) == 0 && ui::itemCount(widgets::kModuleList) == 0;
    }));
    EXPECT_EQ(ui::statusText(statusFields::kBrickVersion), "Keine Brick Version");
    EXPECT_EQ(ui::statusText(statusFields::kBattery), "Keine Brick Batterie");
    EXPECT_EQ(ui::statusText(statusFields::kFreeFlash), "");
    EXPECT_EQ(ui::sliderPosition(widgets::motorSlider(0)), 100);
    const auto lost = connectionLostBox();
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->title, "Verbindung abgebrochen");
    EXPECT_TRUE(lost->text.starts_with("Die Verbindung zum NXT ist abgebrochen.\n"));
}

TEST_F(AppSession, ABatteryReadingOfZeroCountsAsALostBrick) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    sim.brick.setBatteryMillivolts(0);
    EXPECT_TRUE(waitUntil([] { return ui::statusText(statusFields::kConnection) == "Keine Verbindung"; }));
    EXPECT_EQ(currentBrickHandle.load(), 0);
    EXPECT_TRUE(connectionLostBox().has_value());
}

TEST_F(AppSession, SensorFieldsFollowTheCheckBox) {
    addBrick();
    connectUsb();
    // Text in the last field shows that updating is on from the start, so the first click below
    // clears the box.
    ASSERT_TRUE(waitUntil([] { return !ui::widgetText(widgets::sensorField(3)).empty(); }));

    // Waits for the status bar to be written again by a pass.
    auto waitForPass = [] {
        // Blanking the field first makes the next non-empty text proof of a new write.
        ui::setStatusText(statusFields::kBattery, "");
        return waitUntil([] { return !ui::statusText(statusFields::kBattery).empty(); });
    };
    click(widgets::kSensorUpdateCheckBox);  // clears it
    ASSERT_EQ(ui::checkBoxState(widgets::kSensorUpdateCheckBox), 0);
    ASSERT_TRUE(waitForPass());  // one that may have read the box before the click
    for (int input = 0; input < 4; ++input) ui::setWidgetText(widgets::sensorField(input), "frozen");
    ASSERT_TRUE(waitForPass());
    // The first pass may have begun before the fields were overwritten; the second began
    // afterwards, so a pass that ignored the box would have replaced "frozen".
    ASSERT_TRUE(waitForPass());
    for (int input = 0; input < 4; ++input) EXPECT_EQ(ui::widgetText(widgets::sensorField(input)), "frozen");

    click(widgets::kSensorUpdateCheckBox);  // ticks it again
    EXPECT_TRUE(waitUntil([] { return ui::widgetText(widgets::sensorField(0)) != "frozen"; }));
    const std::string value = ui::widgetText(widgets::sensorField(0));
    EXPECT_FALSE(value.empty());
    // An empty text would pass this too, which is why it is ruled out first. A reading such as -12
    // or 512 passes, one with letters or a unit does not.
    EXPECT_EQ(value.find_first_not_of("-0123456789"), std::string::npos) << value;
}

}  // namespace
