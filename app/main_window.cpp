// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of the main window. Positions are client coordinates below the menu bar; each frame
// is created before the widgets it encloses so that it lies behind them. Captions come from the
// interface text table by entry number.
#include "app/main_window.h"

#include "app/command_availability.h"
#include "app/interface_texts.h"
#include "app/sensor_panel.h"
#include "app/widget_ids.h"
#include "resources/resources.h"
#include "ui/ui.h"

#include <optional>
#include <vector>

namespace {

// Widget places further down are literals, so a new client size moves none of them; only the last
// status field is computed from it. The frames reach x = 480 + 310 = 790 and y = 220 + 170 = 390,
// which the client area has to hold.
constexpr int kWindowLeft = 230;
constexpr int kWindowTop = 26;
constexpr int kClientWidth = 804;
constexpr int kClientHeight = 444;

// Slider positions stand for power plus 100, so this range covers powers -100 to 100 with 100 as
// the middle. It has to agree with kNoPowerPosition, which the motor actions and the status poller
// use.
constexpr int kSliderMinimum = 0;
constexpr int kSliderMaximum = 200;
constexpr int kSliderTickInterval = 10;
constexpr int kFrequencyMinimumHz = 200;
constexpr int kFrequencyMaximumHz = 14000;

// The icon of an image number as the widget layer takes it, or null when it did not decode.
std::optional<ui::RgbaImage> iconView(int imageNumber) {
    // The returned image points into the pixels of the loaded icon, so it must not be used after
    // the icons are freed at shut-down.
    const IconBitmap* bitmap = iconBitmap(imageNumber);
    if (bitmap == nullptr || bitmap->rgba.empty()) {
        return std::nullopt;
    }
    return ui::RgbaImage{bitmap->width, bitmap->height, bitmap->rgba.data()};
}

void imageButton(ui::WidgetId id, ui::Rect place, int imageNumber) {
    const std::optional<ui::RgbaImage> icon = iconView(imageNumber);
    // An icon that did not decode gives a null image, and the button is still requested under its
    // ID and place.
    ui::createImageButton(id, place, icon ? &*icon : nullptr);
}

void setWindowIconFromResources() {
    // The decoded pixels belong to this local and are gone when the function returns. When
    // decoding fails, no icon is set.
    const std::optional<IconBitmap> icon = decodePng(windowIconPng());
    if (icon && !icon->rgba.empty()) {
        ui::setWindowIcon({icon->width, icon->height, icon->rgba.data()});
    }
}

// The text with its access key marked: the character at `at` ("COM1" at 3 underlines the 1).
std::string withAccessKey(const std::string& text, size_t at = 0) {
    return at < text.size() ? text.substr(0, at) + "&" + text.substr(at) : text;
}

void buildMenuBar() {
    const ui::MenuId fileMenu = ui::addMenu(withAccessKey(interfaceText(0)));
    ui::addMenuItem(fileMenu, menuItems::kQuit, withAccessKey(interfaceText(1)));
    ui::setMenuItemShortcut(menuItems::kQuit, "Ctrl+Q");
    ui::addMenuItem(fileMenu, menuItems::kUpdateFirmware, withAccessKey("Firmware aktualisieren \x85"));

    const ui::MenuId connectionMenu = ui::addMenu(withAccessKey(interfaceText(2)));
    const ui::MenuId comMenu = ui::addSubmenu(connectionMenu, withAccessKey(interfaceText(3)));
    for (int port = 1; port <= 8; ++port) {
        ui::addMenuItem(comMenu, menuItems::comItem(port), withAccessKey(interfaceText(3 + port), 3));
    }
    ui::addMenuItem(connectionMenu, menuItems::kUsb, withAccessKey(interfaceText(12)));
    ui::addMenuItem(connectionMenu, menuItems::kBluetooth, withAccessKey(interfaceText(13)));
    ui::addMenuItem(connectionMenu, menuItems::kDisconnect, withAccessKey("Trennen"));
    ui::addMenuItem(connectionMenu, menuItems::kChooseBrick, withAccessKey("NXT w\xE4hlen \x85"));

    const ui::MenuId helpMenu = ui::addMenu(withAccessKey(interfaceText(15)));
    ui::addMenuItem(helpMenu, menuItems::kInformation, withAccessKey(interfaceText(16)));
}

// F5 refreshes from anywhere in the window; Entf deletes only from the brick file tree, where it
// names the selected file, and leaves the key to the fields elsewhere.
void addShortcuts() {
    ui::addShortcut("F5", {ui::EventKind::Widget, widgets::kRefreshButton});
    ui::addShortcut("Del", {ui::EventKind::Widget, widgets::kDeleteButton}, widgets::kBrickFileTree);
}

void addToolTips() {
    ui::setToolTip(widgets::kDownloadButton,
                   "Download: die im PC-Baum gew\xE4hlte Datei auf den NXT kopieren");
    ui::setToolTip(widgets::kUploadButton,
                   "Upload: die gew\xE4hlte NXT-Datei in den gew\xE4hlten PC-Ordner kopieren");
    ui::setToolTip(widgets::kDeleteButton, "Die gew\xE4hlte NXT-Datei l\xF6schen (Entf)");
    ui::setToolTip(widgets::kPlayFileButton, "Die gew\xE4hlte Sounddatei auf dem NXT abspielen");
    ui::setToolTip(widgets::kRefreshButton, "Dateien und Module des NXT neu einlesen (F5)");
    static const char* const kMotorButtonTips[] = {": volle Kraft vorw\xE4rts", ": auslaufen lassen",
                                                   ": bremsen",
                                                   ": volle Kraft r\xFC"
                                                   "ckw\xE4rts"};
    for (int port = 0; port < widgets::kMotorCount; ++port) {
        for (int kind = 0; kind < widgets::kMotorButtonKinds; ++kind) {
            ui::setToolTip(widgets::motorButton(port, kind),
                           interfaceText(33 + port) + kMotorButtonTips[kind]);
        }
    }
    for (int tone = 1; tone <= 10; ++tone) {
        ui::setToolTip(widgets::tonePlayButton(tone), interfaceText(37 + tone) + " spielen");
    }
    ui::setToolTip(widgets::kMelodyButton, "Melodie: Ton 1 bis Ton 10 nacheinander spielen");
    for (int input = 0; input < widgets::kSensorCount; ++input) {
        ui::setToolTip(widgets::sensorTypeList(input),
                       "Welcher Sensor an " + interfaceText(29 + input) + " steckt");
    }
}

void buildStatusBar() {
    // Fields 0 to 4, then one for the running program that takes the rest of the bar.
    std::vector<int32_t> fieldWidths = {100, 150, 150, 150, 150};
    int32_t usedWidth = 0;
    for (int32_t width : fieldWidths) {
        usedWidth += width;
    }
    fieldWidths.push_back(kClientWidth - usedWidth);
    if (!ui::createStatusBar(fieldWidths)) {
        return;
    }
    ui::setStatusText(statusFields::kVersion, interfaceText(textEntries::kProgramVersion));
    ui::setStatusText(statusFields::kConnection, interfaceText(textEntries::kNoConnection));
    ui::setStatusText(statusFields::kBrickVersion, interfaceText(textEntries::kNoBrickVersion));
    ui::setStatusText(statusFields::kBattery, interfaceText(textEntries::kNoBrickBattery));
    ui::setStatusText(statusFields::kFreeFlash, "");
}

void buildWidgets() {
    ui::createFrame(widgets::kFilesFrame, {10, 10, 460, 200}, interfaceText(22));
    ui::createFrame(widgets::kModulesFrame, {10, 220, 190, 170}, interfaceText(23));
    ui::createFrame(widgets::kMotorsFrame, {480, 10, 310, 200}, interfaceText(24));
    ui::createFrame(widgets::kSensorsFrame, {480, 220, 310, 170}, interfaceText(25));
    ui::createExplorerTree(widgets::kExplorerTree, {260, 30, 200, 170});
    ui::createTree(widgets::kBrickFileTree, {20, 30, 200, 170});
    ui::createReportList(widgets::kModuleList, {20, 240, 170, 140},
                         {{interfaceText(26), 70}, {interfaceText(27), 35}, {interfaceText(28), 40}});
    // The sliders get no position here: the status poller's first pass sets them.
    for (int port = 0; port < widgets::kMotorCount; ++port) {
        ui::createSlider(widgets::motorSlider(port), {490, 60 + 50 * port, 290, 30}, kSliderMinimum,
                         kSliderMaximum, kSliderTickInterval);
    }
    // The sensor fields show readings; there is nothing to type into them.
    for (int input = 0; input < widgets::kSensorCount; ++input) {
        ui::createTextField(widgets::sensorField(input), {550, 250 + 30 * input, 100, 20});
        ui::setReadOnly(widgets::sensorField(input), true);
    }
    for (int row = 0; row < 4; ++row) {
        ui::createDropDownList(widgets::sensorTypeList(row), {660, 250 + 30 * row, 120, 20},
                               sensorTypeListItems());
    }
    ui::createCheckBox(widgets::kSensorUpdateCheckBox, {490, 360, 110, 20}, interfaceText(36), true);
    ui::createFrame(widgets::kTonesFrame, {210, 220, 260, 170}, interfaceText(37));
    for (int tone = 1; tone <= 10; ++tone) {
        const int row = (tone - 1) % 5;
        const int x = tone <= 5 ? 260 : 370;
        ui::createSpinField(widgets::toneSpinField(tone), {x, 240 + 30 * row, 40, 20}, kFrequencyMinimumHz,
                            kFrequencyMaximumHz, 100 * tone + 100);
    }
    for (int input = 0; input < widgets::kSensorCount; ++input) {
        ui::createLabel(widgets::kFirstSensorLabel + input, {490, 250 + 30 * input, 50, 20},
                        interfaceText(29 + input));
    }
    for (int port = 0; port < widgets::kMotorCount; ++port) {
        ui::createLabel(widgets::kFirstMotorLabel + port, {490, 40 + 50 * port, 40, 20},
                        interfaceText(33 + port));
    }
    // Tone labels: "Ton 1" and "Ton 2" fit in 30 pixels, the others get 40 in the left column;
    // in the right column only "Ton 10" needs 40.
    for (int tone = 1; tone <= 10; ++tone) {
        const int row = (tone - 1) % 5;
        const int x = tone <= 5 ? 220 : 330;
        const int width = (tone >= 3 && tone <= 5) || tone == 10 ? 40 : 30;
        ui::createLabel(widgets::toneLabel(tone), {x, 240 + 30 * row, width, 20}, interfaceText(37 + tone));
    }
    imageButton(widgets::kDownloadButton, {230, 30, 20, 30}, 0);
    imageButton(widgets::kUploadButton, {230, 70, 20, 30}, 1);
    imageButton(widgets::kDeleteButton, {230, 150, 20, 20}, 2);
    // Per motor row, from right to left: full forward, coast, brake, full reverse.
    for (int port = 0; port < widgets::kMotorCount; ++port) {
        for (int kind = 0; kind < widgets::kMotorButtonKinds; ++kind) {
            imageButton(widgets::motorButton(port, kind), {720 - 60 * kind, 40 + 50 * port, 50, 20},
                        3 + kind);
        }
    }
    imageButton(widgets::kRefreshButton, {230, 180, 20, 20}, 15);
    imageButton(widgets::kPlayFileButton, {230, 110, 20, 30}, 16);
    for (int tone = 1; tone <= 10; ++tone) {
        const int row = (tone - 1) % 5;
        const int x = tone <= 5 ? 300 : 410;
        imageButton(widgets::tonePlayButton(tone), {x, 240 + 30 * row, 20, 20}, 17);
    }
    imageButton(widgets::kMelodyButton, {440, 240, 20, 140}, 16);
}

}  // namespace

bool buildMainWindow() {
    if (!ui::createMainWindow("Quarvel", kWindowLeft, kWindowTop, kClientWidth, kClientHeight)) {
        return false;
    }
    setWindowIconFromResources();
    buildMenuBar();
    buildStatusBar();
    buildWidgets();
    addToolTips();
    addShortcuts();
    updateCommandAvailability();
    return true;
}
