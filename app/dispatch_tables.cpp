// The dispatch tables. Each row names the action of one widget or menu item. IDs not listed (the trees,
// the module list, the sensor fields, the drop-down lists, check box 41, the spin fields, labels
// and frames) do nothing.
#include "app/dispatch.h"

#include "app/connection.h"
#include "app/content_view.h"
#include "app/file_commands.h"
#include "app/information_box.h"
#include "app/motor_panel.h"
#include "app/quit.h"
#include "app/tone_panel.h"

namespace {

// Motor button kinds, the fourth argument of a motor button row: full forward, coast, brake,
// full reverse. The argument of a motor row is port * 4 + kind.
constexpr int32_t motorButtonArgument(int32_t port, int32_t kind) { return port * 4 + kind; }

const WidgetAction widgetTable[] = {
    {7, sliderAction, 0},    // slider action, output A
    {8, sliderAction, 1},    // slider action, output B
    {9, sliderAction, 2},    // slider action, output C
    {22, downloadSelectedFile, 0},   // Download
    {23, uploadSelectedFile, 0},   // Upload
    {24, deleteSelectedFile, 0},   // Delete, after a question
    {28, motorButtonAction, motorButtonArgument(0, 0)},
    {29, motorButtonAction, motorButtonArgument(0, 1)},
    {30, motorButtonAction, motorButtonArgument(0, 2)},
    {31, motorButtonAction, motorButtonArgument(0, 3)},
    {32, motorButtonAction, motorButtonArgument(1, 0)},
    {33, motorButtonAction, motorButtonArgument(1, 1)},
    {34, motorButtonAction, motorButtonArgument(1, 2)},
    {35, motorButtonAction, motorButtonArgument(1, 3)},
    {36, motorButtonAction, motorButtonArgument(2, 0)},
    {37, motorButtonAction, motorButtonArgument(2, 1)},
    {38, motorButtonAction, motorButtonArgument(2, 2)},
    {39, motorButtonAction, motorButtonArgument(2, 3)},
    {40, refreshBrickContent, 0},   // refreshBrickContent
    {42, playSelectedSoundFile, 0},   // Play the selected sound file
    {54, playToneAction, 1},   // tone 1 .. 5
    {55, playToneAction, 2},
    {56, playToneAction, 3},
    {57, playToneAction, 4},
    {58, playToneAction, 5},
    {69, playToneAction, 6},   // tone 6 .. 10
    {70, playToneAction, 7},
    {71, playToneAction, 8},
    {72, playToneAction, 9},
    {73, playToneAction, 10},
    {74, playMelody, 0},   // melody: tones 1 to 10
};

const MenuAction menuTable[] = {
    {0, requestQuit, 0},          // "Beenden"
    {1, connectionAttempt, 1},    // "COM1" .. "COM8": PortSelector 1 .. 8
    {2, connectionAttempt, 2},
    {3, connectionAttempt, 3},
    {4, connectionAttempt, 4},
    {5, connectionAttempt, 5},
    {6, connectionAttempt, 6},
    {7, connectionAttempt, 7},
    {8, connectionAttempt, 8},
    {9, connectionAttempt, 0},    // "USB"
    {10, connectionAttempt, -1},  // "Bluetooth"
    {12, showInformationBox, 0},  // "Informationen"
};

}  // namespace

std::span<const WidgetAction> widgetActions() {
    return widgetTable;
}

std::span<const MenuAction> menuActions() {
    return menuTable;
}
