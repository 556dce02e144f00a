// The fixed IDs by which every part of the application addresses the main window's widgets and
// menu items, with the status bar's field numbers. Rows of widgets are numbered from their first
// ID: tone k's spin field, for example, is toneSpinField(k).
#pragma once

#include "ui/ui.h"

namespace widgets {

constexpr ui::WidgetId filesFrame = 0;
constexpr ui::WidgetId modulesFrame = 1;
constexpr ui::WidgetId motorsFrame = 2;
constexpr ui::WidgetId sensorsFrame = 3;
constexpr ui::WidgetId explorerTree = 4;
constexpr ui::WidgetId brickFileTree = 5;
constexpr ui::WidgetId moduleList = 6;
constexpr ui::WidgetId firstMotorSlider = 7;       // 7, 8, 9: outputs A, B, C
constexpr ui::WidgetId firstSensorLabel = 10;      // 10..13
constexpr ui::WidgetId firstSensorField = 14;      // 14..17: inputs 0..3
constexpr ui::WidgetId firstDropDownList = 18;     // 18..21
constexpr ui::WidgetId downloadButton = 22;
constexpr ui::WidgetId uploadButton = 23;
constexpr ui::WidgetId deleteButton = 24;
constexpr ui::WidgetId firstMotorLabel = 25;       // 25..27
constexpr ui::WidgetId firstMotorButton = 28;      // 28..39: per output forward, coast, brake, reverse
constexpr ui::WidgetId refreshButton = 40;
constexpr ui::WidgetId sensorUpdateCheckBox = 41;
constexpr ui::WidgetId playFileButton = 42;
constexpr ui::WidgetId tonesFrame = 43;
constexpr ui::WidgetId melodyButton = 74;

// Output port 0..2 (A..C).
constexpr ui::WidgetId motorSlider(int port) { return firstMotorSlider + port; }
// Output port 0..2; kind 0 full forward, 1 coast, 2 brake, 3 full reverse.
constexpr ui::WidgetId motorButton(int port, int kind) { return firstMotorButton + 4 * port + kind; }
// Input 0..3.
constexpr ui::WidgetId sensorField(int input) { return firstSensorField + input; }
// Tone 1..10.
constexpr ui::WidgetId toneSpinField(int tone) { return tone <= 5 ? 43 + tone : 53 + tone; }
constexpr ui::WidgetId tonePlayButton(int tone) { return tone <= 5 ? 53 + tone : 63 + tone; }
constexpr ui::WidgetId toneLabel(int tone) { return tone <= 5 ? 48 + tone : 58 + tone; }

}  // namespace widgets

namespace menuItems {

constexpr ui::MenuItemId quit = 0;         // "Beenden"
constexpr ui::MenuItemId firstCom = 1;     // 1..8: COM1..COM8
constexpr ui::MenuItemId usb = 9;
constexpr ui::MenuItemId bluetooth = 10;
constexpr ui::MenuItemId information = 12;

}  // namespace menuItems

namespace statusFields {

constexpr int version = 0;      // never changes after start-up
constexpr int connection = 1;
constexpr int brickVersion = 2;
constexpr int battery = 3;
constexpr int freeFlash = 4;

}  // namespace statusFields
