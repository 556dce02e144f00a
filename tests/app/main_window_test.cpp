// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as start-up builds it, read back from the real Qt widgets: every widget's ID,
// kind, place, text, range and initial state (one table, in creation order), the menus and their
// item IDs, the status bar, the window itself, the interface texts, and the events that change
// nothing.
#include "app_fixture.h"

#include "app/app_state.h"
#include "app/information_box.h"
#include "app/lifecycle.h"
#include "resources/resources.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ui::WidgetKind;

// One started program for a whole suite: start-up is what is tested, not repeated per case.
class QuarvelWindow : public ::testing::Test {
protected:
    // gtest runs this once before the first test of a suite, so the tests of that suite share one
    // window and must leave it as they found it. The folder object is created before startUp()
    // runs and outlives shutDown().
    static void SetUpTestSuite() {
        simulators_ = new PrivateSimulatorFolder();
        startResult_ = startUp();
    }
    // Undoes the set-up in reverse: the program is shut down first, then the folder object goes.
    // shutDown() is skipped only for NoDisplay; a start that ended in some other result than
    // Started is still shut down.
    static void TearDownTestSuite() {
        if (startResult_ != StartResult::NoDisplay) {
            shutDown();
        }
        delete simulators_;
        simulators_ = nullptr;
    }
    // A fatal failure here makes gtest skip the test body, so after a failed start every test
    // reports the start result instead of reading widgets that may not exist.
    void SetUp() override { ASSERT_EQ(startResult_, StartResult::Started); }

    static inline PrivateSimulatorFolder* simulators_ = nullptr;
    // Holds NoDisplay until startUp() has returned, so that up to then the tear-down shuts nothing
    // down and SetUp() lets no test run.
    static inline StartResult startResult_ = StartResult::NoDisplay;
};

// What one widget must look like. The range is compared for sliders and spin fields only, and
// value only where a row gives one; the slider rows give none, so their starting position is not
// checked by the table.
struct WidgetRow {
    ui::WidgetId id;
    WidgetKind kind;
    ui::Rect place;
    std::string text;
    int32_t minimum = 0;
    int32_t maximum = 0;
    std::optional<int32_t> value;
};

// A failing row prints the widget it is about, not its bytes.
void PrintTo(const WidgetRow& row, std::ostream* os) { *os << "widget " << row.id; }

// Stands above widgetTable because both are initialised at run time, in the order of their
// definition, and the table copies this string.
const std::string hyphens = "--------------------";

// Lets a table row leave off what its kind does not need: a label gives four arguments, a slider
// adds its range, and a spin field adds its range and its value.
WidgetRow row(ui::WidgetId id, WidgetKind kind, ui::Rect place, std::string text, int32_t minimum = 0,
              int32_t maximum = 0, std::optional<int32_t> value = {}) {
    return {id, kind, place, std::move(text), minimum, maximum, value};
}

// The window's widgets in the order they are created.
const std::vector<WidgetRow> widgetTable = {
    row(0, WidgetKind::Frame, {10, 10, 460, 200}, "Dateien"),
    row(1, WidgetKind::Frame, {10, 220, 190, 170}, "Module"),
    row(2, WidgetKind::Frame, {480, 10, 310, 200}, "Motoren"),
    row(3, WidgetKind::Frame, {480, 220, 310, 170}, "Sensoren"),
    row(4, WidgetKind::ExplorerTree, {260, 30, 200, 170}, ""),
    row(5, WidgetKind::Tree, {20, 30, 200, 170}, ""),
    row(6, WidgetKind::ReportList, {20, 240, 170, 140}, ""),
    row(7, WidgetKind::Slider, {490, 60, 290, 30}, "", 0, 200),
    row(8, WidgetKind::Slider, {490, 110, 290, 30}, "", 0, 200),
    row(9, WidgetKind::Slider, {490, 160, 290, 30}, "", 0, 200),
    row(14, WidgetKind::TextField, {550, 250, 100, 20}, ""),
    row(15, WidgetKind::TextField, {550, 280, 100, 20}, ""),
    row(16, WidgetKind::TextField, {550, 310, 100, 20}, ""),
    row(17, WidgetKind::TextField, {550, 340, 100, 20}, ""),
    row(18, WidgetKind::DropDownList, {660, 250, 120, 20}, hyphens, 0, 0, 0),
    row(19, WidgetKind::DropDownList, {660, 280, 120, 20}, hyphens, 0, 0, 0),
    row(20, WidgetKind::DropDownList, {660, 310, 120, 20}, hyphens, 0, 0, 0),
    row(21, WidgetKind::DropDownList, {660, 340, 120, 20}, hyphens, 0, 0, 0),
    row(41, WidgetKind::CheckBox, {490, 360, 110, 20}, "Aktualisieren", 0, 0, 1),
    row(43, WidgetKind::Frame, {210, 220, 260, 170}, "T\xF6ne"),
    row(44, WidgetKind::SpinField, {260, 240, 40, 20}, "200", 200, 14000, 200),
    row(45, WidgetKind::SpinField, {260, 270, 40, 20}, "300", 200, 14000, 300),
    row(46, WidgetKind::SpinField, {260, 300, 40, 20}, "400", 200, 14000, 400),
    row(47, WidgetKind::SpinField, {260, 330, 40, 20}, "500", 200, 14000, 500),
    row(48, WidgetKind::SpinField, {260, 360, 40, 20}, "600", 200, 14000, 600),
    row(59, WidgetKind::SpinField, {370, 240, 40, 20}, "700", 200, 14000, 700),
    row(60, WidgetKind::SpinField, {370, 270, 40, 20}, "800", 200, 14000, 800),
    row(61, WidgetKind::SpinField, {370, 300, 40, 20}, "900", 200, 14000, 900),
    row(62, WidgetKind::SpinField, {370, 330, 40, 20}, "1000", 200, 14000, 1000),
    row(63, WidgetKind::SpinField, {370, 360, 40, 20}, "1100", 200, 14000, 1100),
    row(10, WidgetKind::Label, {490, 250, 50, 20}, "Sensor 1"),
    row(11, WidgetKind::Label, {490, 280, 50, 20}, "Sensor 2"),
    row(12, WidgetKind::Label, {490, 310, 50, 20}, "Sensor 3"),
    row(13, WidgetKind::Label, {490, 340, 50, 20}, "Sensor 4"),
    row(25, WidgetKind::Label, {490, 40, 40, 20}, "Motor A"),
    row(26, WidgetKind::Label, {490, 90, 40, 20}, "Motor B"),
    row(27, WidgetKind::Label, {490, 140, 40, 20}, "Motor C"),
    row(49, WidgetKind::Label, {220, 240, 30, 20}, "Ton 1"),
    row(50, WidgetKind::Label, {220, 270, 30, 20}, "Ton 2"),
    row(51, WidgetKind::Label, {220, 300, 40, 20}, "Ton 3"),
    row(52, WidgetKind::Label, {220, 330, 40, 20}, "Ton 4"),
    row(53, WidgetKind::Label, {220, 360, 40, 20}, "Ton 5"),
    row(64, WidgetKind::Label, {330, 240, 30, 20}, "Ton 6"),
    row(65, WidgetKind::Label, {330, 270, 30, 20}, "Ton 7"),
    row(66, WidgetKind::Label, {330, 300, 30, 20}, "Ton 8"),
    row(67, WidgetKind::Label, {330, 330, 30, 20}, "Ton 9"),
    row(68, WidgetKind::Label, {330, 360, 40, 20}, "Ton 10"),
    row(22, WidgetKind::ImageButton, {230, 30, 20, 30}, ""),
    row(23, WidgetKind::ImageButton, {230, 70, 20, 30}, ""),
    row(24, WidgetKind::ImageButton, {230, 150, 20, 20}, ""),
    row(28, WidgetKind::ImageButton, {720, 40, 50, 20}, ""),
    row(29, WidgetKind::ImageButton, {660, 40, 50, 20}, ""),
    row(30, WidgetKind::ImageButton, {600, 40, 50, 20}, ""),
    row(31, WidgetKind::ImageButton, {540, 40, 50, 20}, ""),
    row(32, WidgetKind::ImageButton, {720, 90, 50, 20}, ""),
    row(33, WidgetKind::ImageButton, {660, 90, 50, 20}, ""),
    row(34, WidgetKind::ImageButton, {600, 90, 50, 20}, ""),
    row(35, WidgetKind::ImageButton, {540, 90, 50, 20}, ""),
    row(36, WidgetKind::ImageButton, {720, 140, 50, 20}, ""),
    row(37, WidgetKind::ImageButton, {660, 140, 50, 20}, ""),
    row(38, WidgetKind::ImageButton, {600, 140, 50, 20}, ""),
    row(39, WidgetKind::ImageButton, {540, 140, 50, 20}, ""),
    row(40, WidgetKind::ImageButton, {230, 180, 20, 20}, ""),
    row(42, WidgetKind::ImageButton, {230, 110, 20, 30}, ""),
    row(54, WidgetKind::ImageButton, {300, 240, 20, 20}, ""),
    row(55, WidgetKind::ImageButton, {300, 270, 20, 20}, ""),
    row(56, WidgetKind::ImageButton, {300, 300, 20, 20}, ""),
    row(57, WidgetKind::ImageButton, {300, 330, 20, 20}, ""),
    row(58, WidgetKind::ImageButton, {300, 360, 20, 20}, ""),
    row(69, WidgetKind::ImageButton, {410, 240, 20, 20}, ""),
    row(70, WidgetKind::ImageButton, {410, 270, 20, 20}, ""),
    row(71, WidgetKind::ImageButton, {410, 300, 20, 20}, ""),
    row(72, WidgetKind::ImageButton, {410, 330, 20, 20}, ""),
    row(73, WidgetKind::ImageButton, {410, 360, 20, 20}, ""),
    row(74, WidgetKind::ImageButton, {440, 240, 20, 140}, ""),
};

// Adds a table row as parameter to the fixture. To gtest this is a suite of its own, so the
// program is started and shut down once for these cases and once more for the plain QuarvelWindow
// tests, using the same static members in turn.
class WidgetTable : public QuarvelWindow, public ::testing::WithParamInterface<WidgetRow> {};

// Runs once per table row. It looks the widget up by ID, compares what every kind has in common,
// then what only its own kind has. It only reads, so the cases can share the window in any order.
TEST_P(WidgetTable, WidgetStandsAsBuilt) {
    const WidgetRow& row = GetParam();
    const std::optional<ui::testing::WidgetInfo> info = ui::testing::widgetInfo(row.id);
    // Fatal, because the lines below dereference the optional; an ID without a widget ends the
    // case here.
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->kind, row.kind);
    EXPECT_EQ(info->place, row.place);
    EXPECT_EQ(info->text, row.text);
    EXPECT_TRUE(info->visible);
    // With no brick at start, no icon button has anything to do.
    EXPECT_EQ(info->enabled, row.kind != WidgetKind::ImageButton);
    EXPECT_EQ(info->readOnly, row.kind == WidgetKind::TextField);
    // Icon buttons and drop-down lists must have a tool tip, and the other kinds must have none.
    // For the slider 7 the right side is true, so its tip must be empty; for the button 22 it is
    // false, so a tip is required.
    EXPECT_EQ(info->toolTip.empty(),
              row.kind != WidgetKind::ImageButton && row.kind != WidgetKind::DropDownList);
    // Tests whether a value was given, not whether it is non-zero: the drop-down lists expect 0,
    // and that is compared too.
    if (row.value) {
        EXPECT_EQ(info->value, *row.value);
    }
    switch (row.kind) {
        case WidgetKind::Slider:
            EXPECT_EQ(info->minimum, row.minimum);
            EXPECT_EQ(info->maximum, row.maximum);
            EXPECT_TRUE(info->tickMarks);
            break;
        case WidgetKind::SpinField:
            EXPECT_EQ(info->minimum, row.minimum);
            EXPECT_EQ(info->maximum, row.maximum);
            EXPECT_FALSE(info->wraps);
            break;
        case WidgetKind::DropDownList:
            // The texts hold one byte per character, so \xE4 is a single letter. A hex escape runs
            // on over every hex digit after it; here it ends because the next letter is a "u".
            // Before a letter from a to f the literal would have to be split.
            EXPECT_EQ(info->items, (std::vector<std::string>{hyphens, "Tastsensor", "Lichtsensor (aktiv)",
                                                             "Lichtsensor (passiv)", "Ger\xE4uschsensor (dB)",
                                                             "Ger\xE4uschsensor (dBA)", "Ultraschallsensor",
                                                             "Farbsensor", "Temperatursensor (RCX)"}));
            EXPECT_EQ(ui::dropDownSelection(row.id), 0) << "the first item is selected";
            EXPECT_FALSE(info->editable);
            break;
        case WidgetKind::ImageButton:
            EXPECT_EQ(info->iconWidth, 16);
            EXPECT_EQ(info->iconHeight, 16);
            break;
        case WidgetKind::ExplorerTree:
            // The home folder, open, then the root.
            ASSERT_GE(info->explorerTopPaths.size(), 2u);
            EXPECT_EQ(info->explorerTopPaths[1], "/");
            // Comparing the whole list also shows that the root is closed: the first path must be
            // the one open entry.
            EXPECT_EQ(info->explorerOpenTops, std::vector<std::string>{info->explorerTopPaths[0]});
            break;
        case WidgetKind::ReportList:
            // Only the count is checked here; captions and widths have their own test,
            // ModuleListHasItsThreeColumns. The fall-through then applies the check for emptiness
            // to this list as well as to the tree.
            EXPECT_EQ(info->columns.size(), 3u);
            [[fallthrough]];
        case WidgetKind::Tree:
            EXPECT_TRUE(info->items.empty());
            break;
        // Frames, labels, text fields and the check box have nothing beyond the common checks
        // above.
        default:
            break;
    }
}

// Names each case after its widget, such as Id41 for the check box. gtest demands unique names, so
// an ID may stand in the table only once.
INSTANTIATE_TEST_SUITE_P(Widgets, WidgetTable, ::testing::ValuesIn(widgetTable),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

// Compares the IDs in creation order, which is not ascending: 9 is followed by 14, and the labels
// 10 to 13 come only after the spin field 63. Moving a row in the table therefore breaks this test
// even when every widget still matches its row.
TEST_F(QuarvelWindow, WidgetsAreCreatedOnceEachInTableOrder) {
    std::vector<ui::WidgetId> expectedOrder;
    for (const WidgetRow& row : widgetTable) {
        expectedOrder.push_back(row.id);
    }
    EXPECT_EQ(ui::testing::widgetIds(), expectedOrder);
    // The table covers 0 to 74, each once.
    std::vector<ui::WidgetId> sorted = expectedOrder;
    std::sort(sorted.begin(), sorted.end());
    // In the sorted copy each ID must stand at its own index. If 40 were missing, index 40 would
    // hold 41; if 40 stood there twice, index 41 would hold 40. The assertion is fatal, since one
    // gap would shift all later IDs too.
    for (ui::WidgetId id = 0; id <= 74; ++id) {
        ASSERT_EQ(sorted.at(static_cast<size_t>(id)), id);
    }
}

TEST_F(QuarvelWindow, ModuleListHasItsThreeColumns) {
    const auto info = ui::testing::widgetInfo(6);
    ASSERT_TRUE(info.has_value());
    // Fatal, because the loop indexes three columns without looking at the size again.
    ASSERT_EQ(info->columns.size(), 3u);
    const std::pair<std::string, int32_t> expected[] = {{"Module", 70}, {"Size", 35}, {"ID", 40}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(info->columns[i].caption, expected[i].first);
        EXPECT_EQ(info->columns[i].widthPx, expected[i].second);
    }
}

// Builds an expected entry that can be chosen. Its entries stay empty, which ends the recursion in
// expectSameMenus(), and an empty shortcut means that the item must have none.
ui::testing::MenuEntry item(const std::string& text, ui::MenuItemId id, char accessKey,
                            const std::string& shortcut = "") {
    ui::testing::MenuEntry entry;
    entry.text = text;
    entry.itemId = id;
    entry.accessKey = accessKey;
    entry.shortcut = shortcut;
    return entry;
}

// Builds an expected entry that opens further entries. The item ID keeps the default of MenuEntry,
// and since expectSameMenus() compares IDs at every level, the real menu must report that same
// default.
ui::testing::MenuEntry menu(const std::string& text, char accessKey,
                            std::vector<ui::testing::MenuEntry> entries) {
    ui::testing::MenuEntry entry;
    entry.text = text;
    entry.accessKey = accessKey;
    entry.entries = std::move(entries);
    return entry;
}

// Compares two menu levels and calls itself for the entries below; two empty lists end the
// descent. The path grows on the way down, so a failure in the third port item is reported at
// "/Verbindung/COM/COM3". A wrong count leaves only the call that found it, and the entries beside
// that menu are still compared.
void expectSameMenus(const std::vector<ui::testing::MenuEntry>& actual,
                     const std::vector<ui::testing::MenuEntry>& expected, const std::string& where) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t i = 0; i < actual.size(); ++i) {
        const std::string at = where + "/" + expected[i].text;
        EXPECT_EQ(actual[i].text, expected[i].text) << at;
        EXPECT_EQ(actual[i].itemId, expected[i].itemId) << at;
        // Separators, check marks and icons have no expected counterpart: no entry at any level
        // may have one.
        EXPECT_FALSE(actual[i].separator) << at;
        EXPECT_FALSE(actual[i].checkable) << at;
        EXPECT_EQ(actual[i].shortcut, expected[i].shortcut) << at;
        EXPECT_EQ(actual[i].accessKey, expected[i].accessKey) << at;
        EXPECT_FALSE(actual[i].hasIcon) << at;
        expectSameMenus(actual[i].entries, expected[i].entries, at);
    }
}

TEST_F(QuarvelWindow, MenusHoldTheirItemsWithTheirIds) {
    // The IDs are not in menu order: 31 stands in the first menu and 30 after 11. They are written
    // out for each item, so an item can move without its number changing. For the COM items the ID
    // equals the port number.
    const std::vector<ui::testing::MenuEntry> expected = {
        menu("Datei", 'D', {item("Beenden", 0, 'B', "Ctrl+Q"), item("Firmware aktualisieren \x85", 31, 'F')}),
        menu("Verbindung", 'V',
             {menu("COM", 'C',
                   {item("COM1", 1, '1'), item("COM2", 2, '2'), item("COM3", 3, '3'), item("COM4", 4, '4'),
                    item("COM5", 5, '5'), item("COM6", 6, '6'), item("COM7", 7, '7'), item("COM8", 8, '8')}),
              item("USB", 9, 'U'), item("Bluetooth", 10, 'B'), item("Trennen", 11, 'T'),
              item("NXT w\xE4hlen \x85", 30, 'N')}),
        menu("Hilfe", 'H', {item("Informationen", 12, 'I')}),
    };
    expectSameMenus(ui::testing::menuBar(), expected, "");
}

TEST_F(QuarvelWindow, StatusBarStartsWithTheDisconnectedTexts) {
    const std::vector<ui::testing::StatusField> fields = ui::testing::statusFields();
    // Left edge, width and text. Each field begins where the one before it ends, as in 100 + 150 =
    // 250, and the last ends at 700 + 104 = 804, the client width that the window test expects.
    const ui::testing::StatusField expected[] = {
        {0, 100, "Version 1.0"},
        {100, 150, "Keine Verbindung"},
        {250, 150, "Keine Brick Version"},
        {400, 150, "Keine Brick Batterie"},
        {550, 150, ""},
        {700, 104, ""},  // the running program, to the window's right edge
    };
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].left, expected[i].left) << i;
        EXPECT_EQ(fields[i].width, expected[i].width) << i;
        EXPECT_EQ(fields[i].text, expected[i].text) << i;
    }
}

TEST_F(QuarvelWindow, WindowIsFixedMinimizableAndPlaced) {
    ui::testing::processEvents();  // lets the window lay itself out, as it does once shown
    const auto info = ui::testing::windowInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->title, "Quarvel");
    EXPECT_EQ(info->outer.x, 230);
    EXPECT_EQ(info->outer.y, 26);
    EXPECT_EQ(info->clientWidth, 804);
    EXPECT_EQ(info->clientHeight, 444);
    EXPECT_TRUE(info->fixedSize);
    EXPECT_TRUE(info->minimizeBox);
    EXPECT_FALSE(info->maximizeBox);
    EXPECT_TRUE(info->closeBox);
    EXPECT_TRUE(info->visible);
    EXPECT_TRUE(info->hasIcon);
    EXPECT_GT(info->menuBarHeight, 0);
    // Ties the bar to the lower edge of the client area without fixing its height: only the sum of
    // top and height must give 444.
    EXPECT_EQ(info->statusBar.y + info->statusBar.height, 444);
}

TEST_F(QuarvelWindow, TextsThatBelongNowhereAreNotShown) {
    EXPECT_FALSE(ui::testing::windowShowsText("Liste Bricks"));
    EXPECT_FALSE(ui::testing::windowShowsText("Webseite"));
    // Shows that the search can find a text at all; without it, the two checks above would also
    // pass if windowShowsText() found nothing whatever.
    EXPECT_TRUE(ui::testing::windowShowsText("T\xF6ne"));
}

TEST_F(QuarvelWindow, InterfaceTextTableHas48EntriesWithToeneAt37) {
    const std::vector<std::string> texts = loadInterfaceTexts();
    ASSERT_EQ(texts.size(), 48u);
    EXPECT_EQ(texts[37], "T\xF6ne");
    // The cast is needed where char is signed: there the byte 0xF6 reads as -10 and would never
    // equal 246.
    EXPECT_EQ(static_cast<uint8_t>(texts[37][1]), 0xF6);
    EXPECT_EQ(texts[14], "Liste Bricks");
    EXPECT_EQ(texts[17], "Webseite");
}

TEST_F(QuarvelWindow, IconsDecodeTo16By16WithAlpha) {
    // The image numbers have a gap: 6 is followed by 15. The last check of this test takes 7 from
    // that gap and expects a null pointer, not an empty bitmap.
    for (int imageNumber : {0, 1, 2, 3, 4, 5, 6, 15, 16, 17}) {
        const IconBitmap* icon = iconBitmap(imageNumber);
        ASSERT_NE(icon, nullptr) << imageNumber;
        EXPECT_EQ(icon->width, 16);
        EXPECT_EQ(icon->height, 16);
        // Four bytes per pixel, 1024 in all. It is fatal because the loop reads the alpha byte at
        // pixel * 4 + 3, up to index 1023 for pixel 255.
        ASSERT_EQ(icon->rgba.size(), 16u * 16u * 4u);
        // Outside the picture the pixels are fully transparent; inside some are opaque.
        bool transparent = false;
        bool opaque = false;
        for (size_t pixel = 0; pixel < 256; ++pixel) {
            transparent = transparent || icon->rgba[pixel * 4 + 3] == 0;
            opaque = opaque || icon->rgba[pixel * 4 + 3] == 255;
        }
        EXPECT_TRUE(transparent && opaque) << imageNumber;
    }
    EXPECT_EQ(iconBitmap(7), nullptr);
}

TEST_F(QuarvelWindow, InformationBoxShowsThreeLinesAndChangesNothing) {
    // The answer must be armed before the event is dispatched, because a box without one would
    // block the test. The menu item only takes effect in dispatchNextEvent(), and the box is then
    // collected with its texts.
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
    ASSERT_TRUE(ui::testing::triggerMenuItem(12));
    ASSERT_TRUE(dispatchNextEvent());

    const auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Informationen");
    EXPECT_EQ(boxes[0].text, kInformationBoxText);
    // Two line breaks make three lines.
    EXPECT_EQ(std::count(boxes[0].text.begin(), boxes[0].text.end(), '\n'), 2);
    // A test for the beginning of the text: searching backwards from position 0 can match only
    // there, and gives npos otherwise.
    EXPECT_EQ(boxes[0].text.rfind("Quarvel Version 1.0", 0), 0u);
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(quitFlag.load(), 0);
    EXPECT_EQ(currentBrickHandle.load(), 0);
}

TEST_F(QuarvelWindow, ClicksOnTheTreesShowNothingAndKeepTheProgramRunning) {
    // Would answer a box if an action opened one, instead of blocking the test.
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
    // Each action here is followed by exactly one dispatch, so the queue must be empty at the end;
    // an action that posted a second event would show up in the pending count.
    ASSERT_TRUE(ui::testing::selectExplorerPath(4, "/"));
    ASSERT_TRUE(dispatchNextEvent());
    ASSERT_TRUE(ui::testing::clickWidget(41));  // the check box has no action either
    ASSERT_TRUE(dispatchNextEvent());
    // The second click sets the check box back to 1, the state it has after start-up, which the
    // last line confirms. The other tests of this suite use the same window.
    ASSERT_TRUE(ui::testing::clickWidget(41));
    ASSERT_TRUE(dispatchNextEvent());
    // Returns the number of answers not used up: 1 means that the armed one is still there, so no
    // box came. Disarming also keeps it from answering a box in a later test.
    EXPECT_EQ(ui::testing::disarmMessageBoxAnswers(), 1);
    EXPECT_TRUE(ui::testing::takeAnsweredMessageBoxes().empty());
    EXPECT_EQ(ui::testing::pendingEventCount(), 0);
    EXPECT_EQ(quitFlag.load(), 0);
    EXPECT_EQ(ui::checkBoxState(41), 1);
}

}  // namespace
