// SPDX-License-Identifier: GPL-3.0-or-later
// The motor actions. Note the difference between a slider brought to the middle by hand, which
// brakes, and the coast button, which lets the motor run free. A failed setMotorPower does not
// hold back the command after it: nothing here tests a result.
#include "app/motor_panel.h"

#include "app/app_state.h"
#include "app/widget_ids.h"
#include "link/brick_link.h"
#include "ui/ui.h"

namespace {

enum class FinalCommand { Run, Coast, Brake };

struct MotorButton {
    int32_t sliderPosition;
    FinalCommand finalCommand;
};

// By button kind: full forward, coast, brake, full reverse.
constexpr MotorButton kMotorButtons[] = {
    {kNoPowerPosition + 100, FinalCommand::Run},
    {kNoPowerPosition, FinalCommand::Coast},
    {kNoPowerPosition, FinalCommand::Brake},
    {kNoPowerPosition - 100, FinalCommand::Run},
};

}  // namespace

void sliderAction(int32_t port) {
    if (port < 0 || port >= widgets::kMotorCount) {
        return;
    }
    const int32_t position = ui::sliderPosition(widgets::motorSlider(port));
    setMotorPower(currentBrickHandle.load(), port, position - kNoPowerPosition);
    if (position == kNoPowerPosition) {
        stopMotor(currentBrickHandle.load(), port, 0);
    } else {
        runMotor(currentBrickHandle.load(), port);
    }
}

void motorButtonAction(int32_t portAndKind) {
    const int32_t port = portAndKind / widgets::kMotorButtonKinds;
    const int32_t kind = portAndKind % widgets::kMotorButtonKinds;
    if (portAndKind < 0 || port >= widgets::kMotorCount) {
        return;
    }
    const MotorButton& button = kMotorButtons[kind];
    ui::setSliderPosition(widgets::motorSlider(port), button.sliderPosition);
    setMotorPower(currentBrickHandle.load(), port, button.sliderPosition - kNoPowerPosition);
    switch (button.finalCommand) {
        case FinalCommand::Run:
            runMotor(currentBrickHandle.load(), port);
            break;
        case FinalCommand::Coast:
            stopMotor(currentBrickHandle.load(), port, 1);
            break;
        case FinalCommand::Brake:
            stopMotor(currentBrickHandle.load(), port, 0);
            break;
    }
}
