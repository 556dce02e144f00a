// The main window's own properties (place, fixed client size, boxes, icon), the status bar's
// fixed-width fields, and modal message boxes with their texts and answers.
#include "ui_fixture.h"

#include <QApplication>
#include <QWidget>

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::initToolkit()); }
    void TearDown() override { ui::shutdownToolkit(); }
};

TEST_F(MainWindow, StandsWhereAskedWithAFixedClientSizeAndNoMaximizeBox) {
    ASSERT_TRUE(ui::createMainWindow("Quarvel", 230, 26, 804, 444));
    EXPECT_FALSE(ui::createMainWindow("second", 0, 0, 100, 100));
    const uint8_t pixels[32 * 32 * 4] = {};
    EXPECT_TRUE(ui::setWindowIcon({32, 32, pixels}));
    ASSERT_GE(ui::addMenu("Datei"), 0);
    ASSERT_TRUE(ui::createStatusBar({100, 150}));
    ui::testing::processEvents();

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
    // The menu bar takes its height from the client area; the status bar lies along the bottom.
    EXPECT_GT(info->menuBarHeight, 0);
    EXPECT_GT(info->statusBar.height, 0);
    EXPECT_EQ(info->statusBar.y + info->statusBar.height, 444);
    EXPECT_EQ(info->statusBar.width, 804);
}

TEST_F(MainWindow, WidgetsArePlacedInClientCoordinatesBelowTheMenuBar) {
    ASSERT_TRUE(ui::createMainWindow("Quarvel", 0, 0, 804, 444));
    ASSERT_GE(ui::addMenu("Datei"), 0);
    ASSERT_TRUE(ui::createLabel(10, {490, 250, 50, 20}, "Sensor 1"));
    ui::testing::processEvents();
    EXPECT_EQ(ui::testing::widgetInfo(10)->place, (ui::Rect{490, 250, 50, 20}));

    QWidget* label = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->geometry() == QRect(490, 250, 50, 20)) {
            label = widget;
        }
    }
    ASSERT_NE(label, nullptr);
    const int menuBarHeight = ui::testing::windowInfo()->menuBarHeight;
    EXPECT_EQ(label->mapTo(label->window(), QPoint(0, 0)), QPoint(490, 250 + menuBarHeight));
}

TEST_F(MainWindow, StatusFieldsLieSideBySideAtTheirWidths) {
    ASSERT_TRUE(ui::createMainWindow("Quarvel", 0, 0, 804, 444));
    ASSERT_TRUE(ui::createStatusBar({100, 150, 150, 150, 150}));
    EXPECT_FALSE(ui::createStatusBar({10}));
    EXPECT_TRUE(ui::setStatusText(1, "Verbunden mit NXT"));
    EXPECT_TRUE(ui::setStatusText(4, "Freier Speicher: 1024 byte"));
    EXPECT_FALSE(ui::setStatusText(5, "no such field"));
    ui::testing::processEvents();

    const std::vector<ui::testing::StatusField> fields = ui::testing::statusFields();
    ASSERT_EQ(fields.size(), 5u);
    const int32_t lefts[] = {0, 100, 250, 400, 550};
    const int32_t widths[] = {100, 150, 150, 150, 150};
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].left, lefts[i]) << i;
        EXPECT_EQ(fields[i].width, widths[i]) << i;
    }
    EXPECT_EQ(fields[0].text, "");
    EXPECT_EQ(ui::statusText(1), "Verbunden mit NXT");
    EXPECT_EQ(fields[4].text, "Freier Speicher: 1024 byte");
}

using MessageBoxes = UiFixture;

TEST_F(MessageBoxes, ShowTheirTextsAndReportTheAnswer) {
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
    ui::showMessage("Erfolgreich", "L\xF6schen erfolgreich.");
    ui::testing::answerNextMessageBox(ui::testing::Answer::Yes);
    EXPECT_TRUE(ui::askYesNo("Wirklich l\xF6schen?", "Soll die Datei 'test.rso' gel\xF6scht werden?"));
    ui::testing::answerNextMessageBox(ui::testing::Answer::No);
    EXPECT_FALSE(ui::askYesNo("Wirklich l\xF6schen?", "?"));

    const auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Erfolgreich");
    EXPECT_EQ(boxes[0].text, "L\xF6schen erfolgreich.");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(boxes[1].title, "Wirklich l\xF6schen?");
    EXPECT_EQ(boxes[1].text, "Soll die Datei 'test.rso' gel\xF6scht werden?");
    EXPECT_EQ(boxes[1].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_FALSE(ui::testing::openMessageBox().has_value());
    // Boxes take no part in the window's events.
    EXPECT_TRUE(takeEvents().empty());
}

}  // namespace
