// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed IDs by which every part of the application addresses the main window's widgets and
// menu items, with the status bar's field numbers. Rows of widgets are numbered from their first
// ID: tone k's spin field, for example, is toneSpinField(k).
#pragma once

#include "ui/ui.h"

namespace widgets {

// The rows of the motor and sensor panels: outputs A, B, C and inputs 0..3, four buttons per output.
constexpr int kMotorCount = 3;
constexpr int kSensorCount = 4;
constexpr int kMotorButtonKinds = 4;

constexpr ui::WidgetId kFilesFrame = 0;
constexpr ui::WidgetId kModulesFrame = 1;
constexpr ui::WidgetId kMotorsFrame = 2;
constexpr ui::WidgetId kSensorsFrame = 3;
constexpr ui::WidgetId kExplorerTree = 4;
constexpr ui::WidgetId kBrickFileTree = 5;
constexpr ui::WidgetId kModuleList = 6;
constexpr ui::WidgetId kFirstMotorSlider = 7;    // 7, 8, 9: outputs A, B, C
constexpr ui::WidgetId kFirstSensorLabel = 10;   // 10..13
constexpr ui::WidgetId kFirstSensorField = 14;   // 14..17: inputs 0..3
constexpr ui::WidgetId kFirstDropDownList = 18;  // 18..21
constexpr ui::WidgetId kDownloadButton = 22;
constexpr ui::WidgetId kUploadButton = 23;
constexpr ui::WidgetId kDeleteButton = 24;
constexpr ui::WidgetId kFirstMotorLabel = 25;   // 25..27
constexpr ui::WidgetId kFirstMotorButton = 28;  // 28..39: per output forward, coast, brake, reverse
constexpr ui::WidgetId kRefreshButton = 40;
constexpr ui::WidgetId kSensorUpdateCheckBox = 41;
constexpr ui::WidgetId kPlayFileButton = 42;
constexpr ui::WidgetId kTonesFrame = 43;
constexpr ui::WidgetId kMelodyButton = 74;

// Output port 0..2 (A..C).
constexpr ui::WidgetId motorSlider(int port) { return kFirstMotorSlider + port; }
// Output port 0..2; kind 0 full forward, 1 coast, 2 brake, 3 full reverse.
constexpr ui::WidgetId motorButton(int port, int kind) {
    return kFirstMotorButton + kMotorButtonKinds * port + kind;
}
// Input 0..3.
constexpr ui::WidgetId sensorField(int input) { return kFirstSensorField + input; }
// The sensor type list of input 0..3.
constexpr ui::WidgetId sensorTypeList(int input) { return kFirstDropDownList + input; }
// The tones stand in two columns of five; each column numbers its five spin fields, then its five
// labels, then its five play buttons: 44..58 for tones 1..5, 59..73 for tones 6..10.
constexpr int kTonesPerColumn = 5;
constexpr ui::WidgetId kFirstToneColumn = 44;
constexpr int kToneColumnIds = 3 * kTonesPerColumn;
// Tone 1..10.
constexpr ui::WidgetId toneColumnId(int tone, int block) {
    const int column = (tone - 1) / kTonesPerColumn;
    const int row = (tone - 1) % kTonesPerColumn;
    return kFirstToneColumn + column * kToneColumnIds + block * kTonesPerColumn + row;
}
constexpr ui::WidgetId toneSpinField(int tone) { return toneColumnId(tone, 0); }
constexpr ui::WidgetId toneLabel(int tone) { return toneColumnId(tone, 1); }
constexpr ui::WidgetId tonePlayButton(int tone) { return toneColumnId(tone, 2); }
static_assert(toneSpinField(1) == 44 && toneLabel(5) == 53 && tonePlayButton(6) == 69 &&
              tonePlayButton(10) == 73);

}  // namespace widgets

namespace menuItems {

constexpr ui::MenuItemId kQuit = 0;      // "Beenden"
constexpr ui::MenuItemId kFirstCom = 1;  // 1..8: COM1..COM8
constexpr ui::MenuItemId kUsb = 9;
constexpr ui::MenuItemId kBluetooth = 10;
constexpr ui::MenuItemId kDisconnect = 11;  // "Trennen"
constexpr ui::MenuItemId kInformation = 12;
constexpr ui::MenuItemId kChooseBrick = 30;     // "NXT wählen …"
constexpr ui::MenuItemId kUpdateFirmware = 31;  // "Firmware aktualisieren …"

// COM port 1..8.
constexpr ui::MenuItemId comItem(int comPort) { return kFirstCom + comPort - 1; }

}  // namespace menuItems

namespace statusFields {

constexpr int kVersion = 0;  // never changes after start-up
constexpr int kConnection = 1;
constexpr int kBrickVersion = 2;
constexpr int kBattery = 3;
constexpr int kFreeFlash = 4;
constexpr int kRunningProgram = 5;  // right of field 4, to the window's edge

}  // namespace statusFields
