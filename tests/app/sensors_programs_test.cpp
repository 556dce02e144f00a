// SPDX-License-Identifier: GPL-3.0-or-later
// Beyond the brick's files: the sensor type lists against a brick with a touch sensor on port 1
// and an ultrasonic sensor on port 4, programs started and stopped from the brick file tree's
// context menu with the running one in the status bar, a Download and a Delete over the running
// program, and "Trennen" — all through the real window, dispatcher and pollers.
#include "app_session.h"

#include "app/sensor_panel.h"
#include "link/brick_link.h"
#include "support/file_bytes.h"
#include "support/hex.h"

#include <fstream>

namespace {

using ui::testing::Answer;
using ui::testing::MessageBoxTexts;

// Positions in a port's sensor type list, counted from 0. Item 0 is the entry that sets no type.
constexpr int32_t kTouchItem = 1, kUltrasonicItem = 6;

// The type and mode the simulated brick holds for input 0..3, read behind the link's back.
std::pair<int, int> brickInputMode(nxtsim::Brick& brick, uint8_t input) {
    // Handing the telegram straight to the simulated brick bypasses the window's connection, so
    // the answer is the brick's own state, not what the window believes. In the GETINPUTVALUES
    // reply, byte 6 is the sensor type and byte 7 the mode.
    const auto reply = brick.handleTelegram(std::vector<uint8_t>{0x00, 0x07, input});
    return {reply->at(6), reply->at(7)};
}

// Each test starts connected to a brick with two files. The tests act through the window and then
// compare the simulated brick's state with what the window shows.
class SensorsAndPrograms : public AppSession {
protected:
    void SetUp() override {
        AppSession::SetUp();
        nxtsim::BrickConfig config;
        // The position in the list is the input number, one less than the port number: the light
        // sensor is input 1, port 2, and input 2 stays empty.
        config.sensors = {nxtsim::AttachedSensor::Touch, nxtsim::AttachedSensor::Light,
                          nxtsim::AttachedSensor::None, nxtsim::AttachedSensor::Ultrasonic};
        sim_ = &addBrick(config);
        // The length matters: the Download test recognises the untouched program by its 120 bytes.
        sim_->brick.addFile("Demo.rxe", testsupport::programBytes(120));
        sim_->brick.addFile("song.rso", std::vector<uint8_t>(40, 0x01));
        // Connecting comes last because it fills the brick file tree. A file added afterwards
        // shows up only after a refresh.
        connectUsb();
    }

    // Returns once the window has handled the choice, so the brick can be checked directly
    // afterwards. A failed assertion leaves only this helper, not the calling test.
    void chooseSensorType(int32_t input, int32_t item) {
        ASSERT_TRUE(ui::testing::chooseDropDownItem(widgets::sensorTypeList(input), item));
        handleQueuedEvents();
    }
    static std::string sensorText(int32_t input) { return ui::widgetText(widgets::sensorField(input)); }

    // Right-clicks the tree item with this text and picks `choice` in its menu ("" dismisses
    // it); the items the menu offered, or none when no menu opened.
    std::vector<std::string> contextMenuOf(const std::string& itemText, const std::string& choice) {
        // The choice has to be in place before the click is handled, since handling the click is
        // what opens the menu.
        ui::testing::answerNextPopupMenu(choice, 2000);
        for (int32_t i = 0; i < ui::itemCount(widgets::kBrickFileTree); ++i) {
            // The text here is the bare name, without the level digit that treeItems() puts in
            // front. A name that is not in the tree gets no click and so also ends in an empty
            // result.
            if (ui::treeItemText(widgets::kBrickFileTree, i) == itemText) {
                EXPECT_TRUE(ui::testing::rightClickTreeItem(widgets::kBrickFileTree, i));
            }
        }
        handleQueuedEvents();
        const auto menus = ui::testing::takeAnsweredPopupMenus();
        // With no menu opened, the prepared choice is still waiting and would answer the next menu
        // of a later call. The probe menu takes it, and the second take clears the record of that
        // probe.
        if (menus.empty()) {
            ui::showPopupMenu({"probe"});  // uses up the unanswered choice
            ui::testing::takeAnsweredPopupMenus();
            return {};
        }
        return menus.front();
    }
    static std::string runningProgramField() { return ui::statusText(statusFields::kRunningProgram); }

    // Refers to the brick that addBrick() returned; set in SetUp().
    SimulatedBrick* sim_ = nullptr;
};

// Checks both directions: the choice must reach the brick as type and mode, and the reading must
// come back into the field with the right form.
TEST_F(SensorsAndPrograms, ChosenTypesShowATouchStateAndADistanceInCentimetres) {
    chooseSensorType(0, kTouchItem);
    chooseSensorType(3, kUltrasonicItem);
    EXPECT_EQ(brickInputMode(sim_->brick, 0), (std::pair{0x01, 0x20})) << "switch, boolean";
    EXPECT_EQ(brickInputMode(sim_->brick, 3), (std::pair{0x0B, 0x00})) << "low speed 9 V, raw";
    ASSERT_TRUE(waitUntil([] { return sensorText(0) == "0" || sensorText(0) == "1"; })) << sensorText(0);
    // Waiting for the unit also rules out "kein Echo", the text for a reading of 255, so the
    // conversion to a number below has digits to read.
    ASSERT_TRUE(waitUntil([] { return sensorText(3).ends_with(" cm"); })) << sensorText(3);
    const int distanceCm = std::stoi(sensorText(3));
    EXPECT_GE(distanceCm, 10);
    EXPECT_LE(distanceCm, 160);
    EXPECT_EQ(ui::widgetText(widgets::sensorTypeList(0)), "Tastsensor");
}

TEST_F(SensorsAndPrograms, TheFirstItemLeavesThePortAsItIs) {
    // Port 2 was set up by someone else; port 1 gets a type, then the first item again.
    sim_->brick.handleTelegram(std::vector<uint8_t>{0x00, 0x05, 0x01, 0x03, 0x00});
    // Item 0 is tried in both situations: on a port whose list was never changed, and on one that
    // has just been given a type. Neither may change the brick's setting.
    chooseSensorType(1, 0);
    chooseSensorType(0, kTouchItem);
    chooseSensorType(0, 0);
    EXPECT_EQ(brickInputMode(sim_->brick, 1), (std::pair{0x03, 0x00})) << "no SET INPUT MODE for port 2";
    EXPECT_EQ(brickInputMode(sim_->brick, 0), (std::pair{0x01, 0x20})) << "port 1 keeps its type";
    EXPECT_EQ(brickInputMode(sim_->brick, 2), (std::pair{0x00, 0x00})) << "never touched";
    // The plain scaled value again, as the field shows it without a type.
    ASSERT_TRUE(
        waitUntil([] { return !sensorText(0).empty() && sensorText(0).find(' ') == std::string::npos; }));
}

// The test clears the ports itself and then only waits, so the types can come back only through
// the program's own background passes.
TEST_F(SensorsAndPrograms, TheChoiceHoldsWhenTheBrickPutsThePortBackToNoSensor) {
    chooseSensorType(0, kTouchItem);
    chooseSensorType(3, kUltrasonicItem);
    // What the brick does to every port when a program ends.
    for (uint8_t input : {0, 3})
        sim_->brick.handleTelegram(std::vector<uint8_t>{0x00, 0x05, input, 0x00, 0x00});
    ASSERT_TRUE(waitUntil([this] { return brickInputMode(sim_->brick, 0) == std::pair{0x01, 0x20}; }));
    ASSERT_TRUE(waitUntil([this] { return brickInputMode(sim_->brick, 3) == std::pair{0x0B, 0x00}; }));
    ASSERT_TRUE(waitUntil([] { return sensorText(3).ends_with(" cm"); })) << sensorText(3);
    // A type set by someone else (a running program) is left alone.
    sim_->brick.handleTelegram(std::vector<uint8_t>{0x00, 0x05, 0x00, 0x05, 0x80});
    // Nothing visible happens when a type is left alone, so the test lets more than 40 further
    // telegrams go by, giving the passes time to overwrite the port if they were going to.
    const uint32_t seen = sim_->brick.telegramCount();
    ASSERT_TRUE(waitUntil([&] { return sim_->brick.telegramCount() > seen + 40; }));
    EXPECT_EQ(brickInputMode(sim_->brick, 0), (std::pair{0x05, 0x80}));
}

// The second connection is made without "Trennen" first, so connecting itself has to reset the
// lists.
TEST_F(SensorsAndPrograms, ANewConnectionStartsAtTheFirstItem) {
    chooseSensorType(3, kUltrasonicItem);
    connectUsb();
    for (int32_t input = 0; input < widgets::kSensorCount; ++input) {
        EXPECT_EQ(ui::dropDownSelection(widgets::sensorTypeList(input)), 0) << input;
    }
}

TEST_F(SensorsAndPrograms, TrennenLetsGoAndANewConnectionWorks) {
    ASSERT_FALSE(treeItems().empty());
    chooseSensorType(0, kTouchItem);
    // Kept because disconnecting sets the current handle to 0, and the old one is needed below to
    // show that the driver no longer accepts it.
    const BrickHandle before = currentBrickHandle.load();
    chooseMenuItem(menuItems::kDisconnect);
    // At once, without waiting for a pass.
    EXPECT_EQ(currentBrickHandle.load(), 0);
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Keine Verbindung");
    EXPECT_EQ(ui::statusText(statusFields::kFreeFlash), "");
    EXPECT_TRUE(treeItems().empty());
    EXPECT_EQ(ui::dropDownSelection(widgets::sensorTypeList(0)), 0);
    // A negative battery level is a failed reading.
    EXPECT_LT(getBatteryLevel(before), 0) << "the old handle is gone";

    connectUsb();
    EXPECT_GT(currentBrickHandle.load(), 0);
    // The digit is the depth in the tree: 0 for a category, 1 for a file in it. NVConfig.sys is
    // not added by this fixture; the simulated brick brings it along, and its extension sorts it
    // under "Programme".
    EXPECT_EQ(treeItems(), (std::vector<std::string>{"0 Sounds", "1 song.rso", "0 Programme", "1 Demo.rxe",
                                                     "1 NVConfig.sys"}));
    chooseMenuItem(menuItems::kDisconnect);
    chooseMenuItem(menuItems::kDisconnect);  // nothing connected: only the disconnected state
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Keine Verbindung");
}

// The menu depends on the item and on whether a program runs: the sound file offers nothing at
// first, but "Stoppen" once Demo.rxe is running.
TEST_F(SensorsAndPrograms, AProgramStartsAndStopsFromTheContextMenu) {
    EXPECT_EQ(contextMenuOf("song.rso", "Starten"), std::vector<std::string>{}) << "no menu for a sound";
    EXPECT_EQ(contextMenuOf("Demo.rxe", ""), std::vector<std::string>{"Starten"});
    EXPECT_FALSE(sim_->brick.runningProgram().has_value()) << "dismissed";

    EXPECT_EQ(contextMenuOf("Demo.rxe", "Starten"), std::vector<std::string>{"Starten"});
    EXPECT_EQ(sim_->brick.runningProgram(), "Demo.rxe");
    EXPECT_EQ(runningProgramField(), "Demo.rxe");
    // The passes that follow keep showing it.
    const uint32_t seen = sim_->brick.telegramCount();
    // The field was first set by the start itself. More than 20 further telegrams let the passes
    // write it too, so a pass that wrongly cleared it would be noticed.
    ASSERT_TRUE(waitUntil([&] { return sim_->brick.telegramCount() > seen + 20; }));
    EXPECT_EQ(runningProgramField(), "Demo.rxe");

    EXPECT_EQ(contextMenuOf("song.rso", "Stoppen"), std::vector<std::string>{"Stoppen"});
    EXPECT_FALSE(sim_->brick.runningProgram().has_value());
    EXPECT_EQ(runningProgramField(), "");
}

// A brick asked to start a program while one runs keeps the old one running but lets go of its
// file: the window sends no START PROGRAM then unless the user chose to stop the running one.
TEST_F(SensorsAndPrograms, StartingOverARunningProgramAsksToStopItFirst) {
    sim_->brick.addFile("Other.rxe", testsupport::programBytes(60));
    // Other.rxe went directly into the brick, so the tree does not list it until this refresh.
    click(widgets::kRefreshButton);
    ASSERT_EQ(contextMenuOf("Demo.rxe", "Starten"), std::vector<std::string>{"Starten"});
    ASSERT_EQ(sim_->brick.runningProgram(), "Demo.rxe");
    // Tests whether the brick still holds the file by asking it to delete it: status 0 in byte 2
    // means deleted, anything else refused. A refusal changes nothing, but a success really
    // removes Demo.rxe, so the check expected to succeed comes last.
    const auto runningFileDeleted = [this] {
        return sim_->brick.handleTelegram(testsupport::hex("01 85 'Demo.rxe'/20"))->at(2) == 0x00;
    };

    std::vector<std::string> offered;
    // The menu choice and the message box are answered separately: "Starten" picks the item, then
    // No answers the question it raises. The offered items are stored on the side because
    // boxesShownBy returns the boxes.
    const auto refused = boxesShownBy([&] { offered = contextMenuOf("Other.rxe", "Starten"); }, {Answer::No});
    EXPECT_EQ(offered, (std::vector<std::string>{"Starten", "Stoppen"}));
    ASSERT_EQ(refused.size(), 1u);
    // Window texts are compared in Windows-1252, where \xE4 is ä.
    EXPECT_EQ(refused[0].title, "Programm l\xE4uft");
    EXPECT_EQ(refused[0].text, "Das Programm Demo.rxe l\xE4uft. Anhalten und Other.rxe starten?");
    EXPECT_EQ(refused[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(sim_->brick.runningProgram(), "Demo.rxe");
    EXPECT_FALSE(runningFileDeleted()) << "no START PROGRAM reached the brick: it still holds the file";

    // Just one box is expected: a successful start reports nothing further.
    const auto stopped = boxesShownBy([&] { contextMenuOf("Other.rxe", "Starten"); }, {Answer::Yes});
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(sim_->brick.runningProgram(), "Other.rxe");
    EXPECT_EQ(runningProgramField(), "Other.rxe");
    EXPECT_TRUE(runningFileDeleted()) << "the stopped program let go of its file";
}

TEST_F(SensorsAndPrograms, ADownloadOverTheRunningProgramAsksAndStopsItFirst) {
    // Differs from the brick's program in both length and content, so the old and the new file
    // cannot be mistaken for each other.
    const std::vector<uint8_t> newer(200, 0x77);
    const std::string pcPath = pcDir_.file("Demo.rxe");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before its path is selected.
    std::ofstream(pcPath, std::ios::binary).write(reinterpret_cast<const char*>(newer.data()), newer.size());
    ASSERT_TRUE(selectPcPath(pcPath));
    ASSERT_EQ(contextMenuOf("Demo.rxe", "Starten"), std::vector<std::string>{"Starten"});
    ASSERT_EQ(sim_->brick.runningProgram(), "Demo.rxe");

    // One box means that No ends the action quietly, with neither a success nor an error message
    // after it.
    const auto refused = boxesShownBy([this] { click(widgets::kDownloadButton); }, {Answer::No});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].title, "Programm l\xE4uft");
    EXPECT_EQ(refused[0].text, "Das Programm Demo.rxe l\xE4uft. Anhalten?");
    EXPECT_EQ(refused[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(sim_->brick.runningProgram(), "Demo.rxe") << "No leaves it running";
    EXPECT_EQ(sim_->brick.file("Demo.rxe")->data.size(), 120u) << "and the file as it was";

    // Answers are used in the order the boxes appear: Yes to stopping the program, then Ok to the
    // success message.
    const auto boxes = boxesShownBy([this] { click(widgets::kDownloadButton); }, {Answer::Yes, Answer::Ok});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Das Programm Demo.rxe l\xE4uft. Anhalten?");
    EXPECT_EQ(boxes[1].text, "Download erfolgreich.");
    EXPECT_FALSE(sim_->brick.runningProgram().has_value());
    EXPECT_EQ(sim_->brick.file("Demo.rxe")->data, newer);
    EXPECT_EQ(runningProgramField(), "");
}

// Three boxes in a fixed order: confirm the delete, confirm stopping the program, report the
// result. The file and the running program must both be gone afterwards.
TEST_F(SensorsAndPrograms, ADeleteOfTheRunningProgramAsksAfterItsOwnQuestion) {
    ASSERT_EQ(contextMenuOf("Demo.rxe", "Starten"), std::vector<std::string>{"Starten"});
    ASSERT_TRUE(selectTreeItem("Demo.rxe"));
    const auto boxes =
        boxesShownBy([this] { click(widgets::kDeleteButton); }, {Answer::Yes, Answer::Yes, Answer::Ok});
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Wirklich l\xF6schen?");
    EXPECT_EQ(boxes[1].text, "Das Programm Demo.rxe l\xE4uft. Anhalten?");
    EXPECT_EQ(boxes[2].text, "L\xF6schen erfolgreich.");
    EXPECT_FALSE(sim_->brick.file("Demo.rxe").has_value());
    EXPECT_FALSE(sim_->brick.runningProgram().has_value());
}

// Needs no window or brick, since the text depends only on the readout and the value.
TEST(SensorValueText, EveryReadoutWithItsUnit) {
    const struct {
        // Some readouts have special values: a distance of 255 becomes "kein Echo", and the colour
        // numbers 0 and 7 give an empty text.
        SensorReadout readout;
        // Temperatures are in tenths of a degree, so 215 reads 21,5. The value -5 guards the sign:
        // whole division by 10 gives 0, which would lose the minus of -0,5.
        int32_t value;
        // The degree texts are split in two literals because a hex escape takes every hex digit
        // that follows: written together, the C would be read as part of \xB0.
        std::string text;
    } cases[] = {
        {SensorReadout::PlainNumber, -32768, "-32768"},
        {SensorReadout::TouchState, 1, "1"},
        {SensorReadout::TouchState, 0, "0"},
        {SensorReadout::Percent, 57, "57 %"},
        {SensorReadout::Centimetres, 42, "42 cm"},
        {SensorReadout::Centimetres, 255, "kein Echo"},
        {SensorReadout::ColourName, 1, "Schwarz"},
        {SensorReadout::ColourName, 3, "Gr\xFCn"},
        {SensorReadout::ColourName, 6, "Wei\xDF"},
        {SensorReadout::ColourName, 0, ""},
        {SensorReadout::ColourName, 7, ""},
        {SensorReadout::DegreesCelsius, 215,
         "21,5 \xB0"
         "C"},
        {SensorReadout::DegreesCelsius, -35,
         "-3,5 \xB0"
         "C"},
        {SensorReadout::DegreesCelsius, -5,
         "-0,5 \xB0"
         "C"},
    };
    for (const auto& c : cases) EXPECT_EQ(sensorValueText(c.readout, c.value), c.text) << c.value;
}

}  // namespace
