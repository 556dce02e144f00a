// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own properties (place, fixed client size, boxes, icon), the status bar's
// fixed-width fields, and modal message boxes with their texts and answers.
#include "ui_fixture.h"

#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QtGlobal>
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

// Qt starts without complaint when $XDG_RUNTIME_DIR names no folder, and the variable is left
// as the user set it, for the rest of the program to read.
std::vector<std::string> qtMessages;

TEST(ToolkitStart, WithoutARuntimeFolderQtStartsQuietlyAndLeavesTheVariableAlone) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    for (const bool setButEmpty : {false, true}) {
        if (setButEmpty) {
            setenv("XDG_RUNTIME_DIR", "", 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        qtMessages.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                qtMessages.push_back(text.toStdString());
            });
        const bool started = ui::initToolkit();
        qInstallMessageHandler(previous);
        ASSERT_TRUE(started);
        EXPECT_EQ(qtMessages, std::vector<std::string>{}) << "set but empty: " << setButEmpty;
        const char* after = std::getenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(after != nullptr, setButEmpty);
        EXPECT_STREQ(after != nullptr ? after : "", "");
        ui::shutdownToolkit();
    }
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    }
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

// Texts longer than the layout's narrow fields planned for are set so that they show whole:
// the longest free-memory and brick-name texts in their 150-pixel status fields, five digits in
// a 40-pixel spin field beside its arrows, a caption in its label.
TEST_F(MainWindow, LongTextsShowWholeInTheirFixedFields) {
    ASSERT_TRUE(ui::createMainWindow("Quarvel", 0, 0, 804, 444));
    ASSERT_TRUE(ui::createStatusBar({100, 150, 150, 150, 150}));
    ASSERT_TRUE(ui::setStatusText(1, "Verbunden mit ABCDEFGHIJKLMNO"));
    ASSERT_TRUE(ui::setStatusText(4, "Freier Speicher: 121124 byte"));
    ASSERT_TRUE(ui::createSpinField(63, {370, 360, 40, 20}, 200, 14000, 14000));
    ASSERT_TRUE(ui::createLabel(68, {330, 360, 40, 20}, "Ton 10"));
    ASSERT_TRUE(ui::createDropDownList(
        18, {660, 250, 120, 20},
        {"--------------------", "Ger\xE4uschsensor (dBA)", "Temperatursensor (RCX)"}));
    ui::testing::processEvents();

    int checked = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* field = qobject_cast<QLabel*>(widget); field != nullptr && !field->text().isEmpty()) {
            const int advance = field->fontMetrics().horizontalAdvance(field->text());
            EXPECT_LE(advance, field->contentsRect().width() - field->indent())
                << field->text().toStdString();
            ++checked;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            QLineEdit* edit = spin->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), "14000");
            // The edit keeps two pixels on each side of its text.
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4);
            ++checked;
        }
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            // Each item, once chosen, fits the part of the field beside the arrow.
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = false;
            const QRect textPart = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                 QStyle::SC_ComboBoxEditField, list);
            for (int item = 0; item < list->count(); ++item) {
                EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(item)), textPart.width())
                    << list->itemText(item).toStdString();
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5);  // both status texts, the label, the spin field, the drop-down list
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
    EXPECT_EQ(boxes[1].buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_FALSE(ui::testing::openMessageBox().has_value());
    // Boxes take no part in the window's events.
    EXPECT_TRUE(takeEvents().empty());
}

// A box is wide enough for its title in the title bar's font, with room to spare for the title
// bar's icon and boxes, however short its text.
TEST_F(MessageBoxes, LeaveRoomForTheirWholeTitle) {
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"Erfolgreich", "Upload erfolgreich."},
        {"Verbindung erfolgreich", "Verbindung zum NXT hergestellt."},
        {"Wirklich l\xF6schen?", "?"},
    };
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    for (const auto& c : cases) {
        ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
        ui::showMessage(c.title, c.text);
        const auto boxes = ui::testing::takeAnsweredMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].widthPx,
                  titleFont.horizontalAdvance(QString::fromStdString(ui::windows1252ToUtf8(c.title))) + 120)
            << c.title;
    }
}

// Qt's own texts are those of its German translation: the edit fields' context menus.
using ToolkitTexts = UiFixture;

TEST_F(ToolkitTexts, EditFieldsOfferTheirContextMenusInGerman) {
    const std::vector<std::string> editEntries = {
        "R\xFC"
        "ckg\xE4ngig",
        "Wiederherstellen",
        "Ausschneiden",
        "Kopieren",
        "Einf\xFCgen",
        "L\xF6schen",
        "Alles ausw\xE4hlen"};
    std::vector<std::string> spinEntries = editEntries;
    spinEntries.insert(spinEntries.end(), {"Inkrementieren", "Dekrementieren"});
    ASSERT_TRUE(ui::createTextField(14, {10, 10, 100, 20}));
    ASSERT_TRUE(ui::createSpinField(44, {10, 40, 40, 20}, 200, 14000, 700));

    EXPECT_EQ(ui::testing::contextMenuEntries(14), editEntries);
    EXPECT_EQ(ui::testing::contextMenuEntries(44), spinEntries);
    EXPECT_TRUE(takeEvents().empty());
}

}  // namespace
