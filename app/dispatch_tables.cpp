// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch tables. Each row names the action of one widget, menu item or context menu request.
// IDs not listed (the trees' selections, the module list, the sensor fields, check box 41, the
// spin fields, labels and frames) do nothing.
#include "app/dispatch.h"

#include "app/brick_chooser.h"
#include "app/connection.h"
#include "app/content_view.h"
#include "app/file_commands.h"
#include "app/firmware_update.h"
#include "app/information_box.h"
#include "app/motor_panel.h"
#include "app/program_control.h"
#include "app/quit.h"
#include "app/sensor_panel.h"
#include "app/tone_panel.h"
#include "app/widget_ids.h"

namespace {

// Motor rows: the argument names the output and the button kind (full forward, coast, brake,
// full reverse).
const WidgetAction kWidgetTable[] = {
    {widgets::motorSlider(0), sliderAction, 0},
    {widgets::motorSlider(1), sliderAction, 1},
    {widgets::motorSlider(2), sliderAction, 2},
    {widgets::kDownloadButton, downloadSelectedFile, 0},
    {widgets::kUploadButton, uploadSelectedFile, 0},
    {widgets::kDeleteButton, deleteSelectedFile, 0},  // after a question
    {widgets::motorButton(0, 0), motorButtonAction, motorButtonArgument(0, 0)},
    {widgets::motorButton(0, 1), motorButtonAction, motorButtonArgument(0, 1)},
    {widgets::motorButton(0, 2), motorButtonAction, motorButtonArgument(0, 2)},
    {widgets::motorButton(0, 3), motorButtonAction, motorButtonArgument(0, 3)},
    {widgets::motorButton(1, 0), motorButtonAction, motorButtonArgument(1, 0)},
    {widgets::motorButton(1, 1), motorButtonAction, motorButtonArgument(1, 1)},
    {widgets::motorButton(1, 2), motorButtonAction, motorButtonArgument(1, 2)},
    {widgets::motorButton(1, 3), motorButtonAction, motorButtonArgument(1, 3)},
    {widgets::motorButton(2, 0), motorButtonAction, motorButtonArgument(2, 0)},
    {widgets::motorButton(2, 1), motorButtonAction, motorButtonArgument(2, 1)},
    {widgets::motorButton(2, 2), motorButtonAction, motorButtonArgument(2, 2)},
    {widgets::motorButton(2, 3), motorButtonAction, motorButtonArgument(2, 3)},
    {widgets::kRefreshButton, refreshBrickContent, 0},
    {widgets::kPlayFileButton, playSelectedSoundFile, 0},
    {widgets::tonePlayButton(1), playToneAction, 1},
    {widgets::tonePlayButton(2), playToneAction, 2},
    {widgets::tonePlayButton(3), playToneAction, 3},
    {widgets::tonePlayButton(4), playToneAction, 4},
    {widgets::tonePlayButton(5), playToneAction, 5},
    {widgets::tonePlayButton(6), playToneAction, 6},
    {widgets::tonePlayButton(7), playToneAction, 7},
    {widgets::tonePlayButton(8), playToneAction, 8},
    {widgets::tonePlayButton(9), playToneAction, 9},
    {widgets::tonePlayButton(10), playToneAction, 10},
    {widgets::kMelodyButton, playMelody, 0},  // tones 1 to 10
    // Sensor type lists: the argument is the input.
    {widgets::sensorTypeList(0), sensorTypeChosen, 0},
    {widgets::sensorTypeList(1), sensorTypeChosen, 1},
    {widgets::sensorTypeList(2), sensorTypeChosen, 2},
    {widgets::sensorTypeList(3), sensorTypeChosen, 3},
};

// Widgets whose context menu the user asked for.
const WidgetAction kContextMenuTable[] = {
    {widgets::kBrickFileTree, brickTreeContextMenu, 0},
};

// Connection rows: the argument is the PortSelector.
const MenuAction kMenuTable[] = {
    {menuItems::kQuit, requestQuit, 0},
    {menuItems::comItem(1), connectionAttempt, 1},  // PortSelector 1
    {menuItems::comItem(2), connectionAttempt, 2},  // PortSelector 2
    {menuItems::comItem(3), connectionAttempt, 3},  // PortSelector 3
    {menuItems::comItem(4), connectionAttempt, 4},  // PortSelector 4
    {menuItems::comItem(5), connectionAttempt, 5},  // PortSelector 5
    {menuItems::comItem(6), connectionAttempt, 6},  // PortSelector 6
    {menuItems::comItem(7), connectionAttempt, 7},  // PortSelector 7
    {menuItems::comItem(8), connectionAttempt, 8},  // PortSelector 8
    {menuItems::kUsb, connectionAttempt, 0},
    {menuItems::kBluetooth, connectionAttempt, -1},
    {menuItems::kDisconnect, disconnectAction, 0},
    {menuItems::kChooseBrick, chooseBrickAction, 0},
    {menuItems::kUpdateFirmware, firmwareUpdateAction, 0},
    {menuItems::kInformation, showInformationBox, 0},
};

}  // namespace

std::span<const WidgetAction> widgetActions() { return kWidgetTable; }

std::span<const MenuAction> menuActions() { return kMenuTable; }

std::span<const WidgetAction> contextMenuActions() { return kContextMenuTable; }
