// SPDX-License-Identifier: GPL-3.0-or-later
// The motor panel: a slider per output (7, 8, 9 for A, B, C; position p stands for power p - 100)
// and four buttons per output (full forward, coast, brake, full reverse). Each action sends its
// direct commands to the current brick and examines no result. UI thread.
#pragma once

#include "app/widget_ids.h"

#include <cstdint>

// The slider position of power 0: position p stands for power p - kNoPowerPosition.
constexpr int32_t kNoPowerPosition = 100;

// The argument a motor button's dispatch row gives motorButtonAction.
constexpr int32_t motorButtonArgument(int32_t port, int32_t kind) {
    return port * widgets::kMotorButtonKinds + kind;
}

// A widget event of the slider of output `port` (0..2): its power set, then the motor braked at
// position 100 or run otherwise.
void sliderAction(int32_t port);

// A click on a motor button; the argument is motorButtonArgument(port, kind), kind 0 full forward, 1 coast,
// 2 brake, 3 full reverse. Moves the slider (raising no event), sets the power, sends the final
// command.
void motorButtonAction(int32_t portAndKind);
