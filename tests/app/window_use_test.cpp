// SPDX-License-Identifier: GPL-3.0-or-later
// How the window behaves for someone learning it: a PC selection that goes from disk leaves
// nothing selected, clicks during the melody are dropped, the status bar fills at once after a
// connection, the brick tree keeps its open categories and shows sizes, the keys F5, Entf and
// Strg+Q, buttons enabled only when they can do something, and a low battery marked.
#include "app_session.h"

#include "app/status_poller.h"
#include "support/file_bytes.h"
#include "support/wait.h"

#include <filesystem>
#include <thread>

using testsupport::patternBytes;
using testsupport::writeFileBytes;
using ui::testing::Answer;

namespace {

// The selected PC file is deleted on disk. A tree view would select its neighbour, and Download
// would then send a file the user never chose; instead nothing is selected, and Download, a command
// without its selection, sends nothing and shows nothing.
TEST_F(AppSession, DownloadAfterTheSelectedPcFileWasDeletedSendsNothing) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    ASSERT_TRUE(writeFileBytes(pcDir_.file("a.rso"), patternBytes(50)));
    ASSERT_TRUE(writeFileBytes(pcDir_.file("b.rso"), patternBytes(60)));
    ASSERT_TRUE(selectPcPath(pcDir_.file("a.rso")));
    ASSERT_TRUE(ui::widgetEnabled(widgets::kDownloadButton));
    const std::vector<nxtsim::FileInfo> before = sim.brick.files();

    std::filesystem::remove(pcDir_.file("a.rso"));
    ASSERT_TRUE(waitUntil([] { return ui::widgetText(widgets::kExplorerTree).empty(); }));
    ASSERT_TRUE(waitUntil([] { return !ui::widgetEnabled(widgets::kDownloadButton); }));

    const auto boxes = boxesShownBy([&] {
        click(widgets::kDownloadButton);
        // Even were the button pressed, the command finds no selection.
        dispatchEvent({ui::EventKind::Widget, widgets::kDownloadButton});
    });
    EXPECT_TRUE(boxes.empty());
    const std::vector<nxtsim::FileInfo> after = sim.brick.files();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_FALSE(sim.brick.file("b.rso").has_value());
}

// A tone button clicked while the melody plays is not played afterwards.
TEST_F(AppSession, AToneClickedDuringTheMelodyIsDropped) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    ASSERT_TRUE(ui::setSpinNumber(widgets::toneSpinField(3), 999));
    std::function<void()> clickToneThree = ui::testing::clickFromAnyThread(widgets::tonePlayButton(3));
    bool clickedDuringMelody = false;
    std::thread user([&] {
        clickedDuringMelody = testsupport::waitUntil([&] { return sim.brick.toneLog().size() >= 3; }, 10000);
        clickToneThree();  // the melody still has seven tones to go
    });
    click(widgets::kMelodyButton);
    user.join();
    EXPECT_TRUE(clickedDuringMelody);
    ASSERT_EQ(sim.brick.toneLog().size(), 10u);
    // A click kept for later would be taken now and play a 500 ms tone.
    EXPECT_FALSE(waitUntil(
        [&] {
            handleQueuedEvents();
            return sim.brick.toneLog().size() > 10;
        },
        1500));
    for (const nxtsim::ToneEvent& tone : sim.brick.toneLog()) EXPECT_EQ(tone.durationMs, 200);
}

// The single pass after a connection is the only one here (the long-running poller is stopped):
// the refresh holds the status passes while it reads a brick full of files, and the pass waits
// for it instead of giving up, so the status bar shows the brick right after the refresh.
TEST_F(AppSession, TheSinglePassAfterAConnectionFillsTheStatusBarDespiteTheRefresh) {
    nxtsim::BrickConfig config;
    config.usbPacketMicroseconds = 1000;  // a brick's own pace, so that the refresh takes a while
    SimulatedBrick& sim = addBrick(config);
    sim.brick.addDemoFiles();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(sim.brick.addFile("datei" + std::to_string(i) + ".txt", {0x01}));
    stopStatusPollers();
    const auto box = connectThrough(menuItems::kUsb);
    ASSERT_EQ(box.title, "Verbindung erfolgreich");
    ASSERT_GT(ui::itemCount(widgets::kBrickFileTree), 40);  // the refresh has run
    EXPECT_TRUE(waitUntil([] { return ui::statusText(statusFields::kConnection) == "Verbunden mit NXT"; }));
    EXPECT_TRUE(ui::statusText(statusFields::kBattery).starts_with("Batterie: "));
}

TEST_F(AppSession, TheBrickTreeKeepsItsOpenCategoriesAndShowsSizes) {
    SimulatedBrick& sim = addBrick();
    ASSERT_TRUE(sim.brick.addFile("song.rso", patternBytes(300)));
    ASSERT_TRUE(sim.brick.addFile("prog.rxe", testsupport::programBytes(90)));
    connectUsb();
    const auto itemNamed = [](const std::string& text) {
        for (int32_t i = 0; i < ui::itemCount(widgets::kBrickFileTree); ++i) {
            if (ui::treeItemText(widgets::kBrickFileTree, i) == text) return i;
        }
        return -1;
    };
    ASSERT_TRUE(ui::testing::setTreeItemExpanded(widgets::kBrickFileTree, itemNamed("Programme"), true));
    click(widgets::kRefreshButton);
    EXPECT_TRUE(ui::treeItemExpanded(widgets::kBrickFileTree, itemNamed("Programme")));
    EXPECT_FALSE(ui::treeItemExpanded(widgets::kBrickFileTree, itemNamed("Sounds")));
    EXPECT_EQ(ui::treeItemToolTip(widgets::kBrickFileTree, itemNamed("song.rso")), "300 Byte");
    EXPECT_EQ(ui::treeItemToolTip(widgets::kBrickFileTree, itemNamed("prog.rxe")), "90 Byte");
    EXPECT_EQ(ui::treeItemToolTip(widgets::kBrickFileTree, itemNamed("Sounds")), "");
}

TEST_F(AppSession, F5RefreshesEntfAsksToDeleteAndStrgQQuits) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    ASSERT_TRUE(sim.brick.addFile("neu.rso", patternBytes(10)));
    ASSERT_TRUE(ui::testing::pressKeys(widgets::kModuleList, "F5"));
    handleQueuedEvents();
    ASSERT_TRUE(selectTreeItem("neu.rso"));

    // Entf in a tone's spin field is the field's own key: no question.
    EXPECT_TRUE(boxesShownBy([] { ASSERT_TRUE(ui::testing::pressKeys(widgets::toneSpinField(1), "Del")); },
                             {Answer::No})
                    .empty());
    ASSERT_TRUE(selectTreeItem("neu.rso"));
    const auto question = boxesShownBy(
        [this] {
            ASSERT_TRUE(ui::testing::pressKeys(widgets::kBrickFileTree, "Del"));
            handleQueuedEvents();
        },
        {Answer::No});
    ASSERT_EQ(question.size(), 1u);
    EXPECT_EQ(question[0].title, "Wirklich l\xF6schen?");
    EXPECT_TRUE(sim.brick.file("neu.rso").has_value());

    ASSERT_TRUE(ui::testing::pressKeys(widgets::kModuleList, "Ctrl+Q"));
    handleQueuedEvents();
    EXPECT_EQ(quitFlag.load(), 1);
}

// Alt+D opens "Datei" from the keyboard; its item shows "Beenden" with the B underlined.
TEST_F(AppSession, AltDOpensTheFileMenu) {
    ui::testing::answerNextPopupMenu("&Beenden", 3000);
    ASSERT_TRUE(ui::testing::pressKeys(widgets::kModuleList, "Alt+D"));
    ASSERT_TRUE(waitUntil([] { return quitFlag.load() == 1 || ui::testing::pendingEventCount() > 0; }));
    handleQueuedEvents();
    const auto menus = ui::testing::takeAnsweredPopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"&Beenden", "&Firmware aktualisieren \x85"}));
    EXPECT_EQ(quitFlag.load(), 1);
}

TEST_F(AppSession, ButtonsAreEnabledOnlyWhenTheyCanDoSomething) {
    SimulatedBrick& sim = addBrick();
    ASSERT_TRUE(sim.brick.addFile("song.rso", patternBytes(300)));
    ASSERT_TRUE(writeFileBytes(pcDir_.file("a.txt"), patternBytes(5)));
    const auto enabled = [] {
        std::vector<bool> states;
        for (ui::WidgetId id : {widgets::kDownloadButton, widgets::kUploadButton, widgets::kDeleteButton,
                                widgets::kPlayFileButton, widgets::kRefreshButton, widgets::motorButton(2, 3),
                                widgets::tonePlayButton(10), widgets::kMelodyButton}) {
            states.push_back(ui::widgetEnabled(id));
        }
        return states;
    };
    //                          Down   Up     Del    Play   Refr   Motor  Tone   Melody
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false, false, false, false}));
    connectUsb();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, true, true, true, true}));
    ASSERT_TRUE(writeFileBytes(pcDir_.file("leer.txt"), {}));
    ASSERT_TRUE(selectPcPath(pcDir_.file("leer.txt")));  // nothing to send
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, true, true, true, true}));
    ASSERT_TRUE(selectPcPath(pcDir_.file("a.txt")));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, true, true, true, true}));
    ASSERT_TRUE(selectTreeItem("song.rso"));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true, true, true, true}));
    ASSERT_TRUE(selectTreeItem("NVConfig.sys"));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, true, true, true, true}));
    ASSERT_TRUE(selectTreeItem("Sounds"));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, true, true, true, true}));
    chooseMenuItem(menuItems::kDisconnect);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false, false, false, false}));
}

struct BatteryCase {
    const char* name;
    bool rechargeable;
    uint16_t millivolts;
    ui::StatusMarking marking;
    const char* toolTip;
};

void PrintTo(const BatteryCase& c, std::ostream* os) { *os << c.name; }

class BatteryField : public AppSession, public testing::WithParamInterface<BatteryCase> {};

// The field's text stays the brick's reading; colour and tooltip follow the firmware's steps of
// the battery the UI module says is fitted.
TEST_P(BatteryField, MarksALowBatteryByTheStepsOfItsKind) {
    const BatteryCase& c = GetParam();
    nxtsim::BrickConfig config;
    config.rechargeable = c.rechargeable;
    config.batteryMillivolts = c.millivolts;
    addBrick(config);
    connectUsb();
    const std::string text = "Batterie: " + std::to_string(c.millivolts) + " mV";
    ASSERT_TRUE(waitUntil([&] { return ui::statusText(statusFields::kBattery) == text; }));
    EXPECT_TRUE(waitUntil([&] { return ui::statusMarking(statusFields::kBattery) == c.marking; }));
    EXPECT_EQ(ui::statusToolTip(statusFields::kBattery), c.toolTip);
    chooseMenuItem(menuItems::kDisconnect);
    EXPECT_EQ(ui::statusMarking(statusFields::kBattery), ui::StatusMarking::Plain);
    EXPECT_EQ(ui::statusToolTip(statusFields::kBattery), "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BatteryField,
    testing::Values(
        BatteryCase{"CellsFull", false, 8000, ui::StatusMarking::Plain, ""},
        BatteryCase{"CellsThreeSteps", false, 7250, ui::StatusMarking::Plain, ""},
        BatteryCase{"CellsTwoSteps", false, 6800, ui::StatusMarking::Warning,
                    "Batterie schwach (2 von 4 Stufen, Batterien): bald wechseln."},
        BatteryCase{"CellsBelowTheLowestStep", false, 6000, ui::StatusMarking::Alarm,
                    "Batterie fast leer (Batterien unter 6100 mV): der NXT warnt selbst. Jetzt wechseln."},
        BatteryCase{"PackTwoSteps", true, 7250, ui::StatusMarking::Warning,
                    "Batterie schwach (2 von 4 Stufen, Akku): bald laden."},
        BatteryCase{"PackBelowTheLowestStep", true, 7050, ui::StatusMarking::Alarm,
                    "Batterie fast leer (Akku unter 7100 mV): der NXT warnt selbst. Jetzt laden."},
        BatteryCase{"PackThreeSteps", true, 7300, ui::StatusMarking::Plain, ""}),
    [](const testing::TestParamInfo<BatteryCase>& info) { return std::string(info.param.name); });

}  // namespace
