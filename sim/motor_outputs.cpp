// SPDX-License-Identifier: GPL-3.0-or-later
// Motion of the simulated outputs: exact to the degree at a tacho limit, so a test can wait for
// the run state to fall back to IDLE and then expect the count it asked for.
#include "motor_outputs.h"

#include <algorithm>
#include <cmath>

namespace nxtsim {

namespace {

// Turns elapsed time into degrees. Each public call first runs advance, which books the time since
// the output's last update under the settings in force until then, and only afterwards changes or
// reads the state. Counts are kept with their fractions, and only get cuts them to whole degrees,
// toward zero, so frequent polling does not lose the fractions.
int32_t wholeDegrees(double degrees) { return static_cast<int32_t>(std::trunc(degrees)); }

bool isRunning(const OutputState& state) {
    return (state.mode & MotorOutputs::kModeMotorOn) && state.power != 0 &&
           state.runState == MotorOutputs::kRunStateRunning;
}

}  // namespace

MotorOutputs::MotorOutputs(TimePoint start) {
    for (Output& output : outputs_) output.updated = start;
}

void MotorOutputs::advance(Output& output, TimePoint now) {
    if (now <= output.updated) return;
    const double seconds = std::chrono::duration<double>(now - output.updated).count();
    // Moved on even while the output stands still; otherwise the idle time would count as motion
    // after the next start.
    output.updated = now;
    if (!isRunning(output.state)) return;
    const int power = std::clamp<int>(output.state.power, -100, 100);
    double stepDegrees = std::abs(power) * kDegreesPerSecondPerPower * seconds;
    if (output.state.tachoLimit != 0) {
        // Cutting the last step lands exactly on the limit: at power 50 a limit of 360 is reached
        // after 0.72 s, and a first call after 1 s adds 360, not 500.
        stepDegrees = std::min(stepDegrees, output.limitLeftDegrees);
        output.limitLeftDegrees -= stepDegrees;
        if (output.limitLeftDegrees <= 0) output.state.runState = kRunStateIdle;
    }
    const double signedStep = power < 0 ? -stepDegrees : stepDegrees;
    output.tachoDegrees += signedStep;
    output.blockDegrees += signedStep;
    output.rotationDegrees += signedStep;
}

void MotorOutputs::set(int port, const OutputState& requested, TimePoint now) {
    Output& output = outputs_.at(static_cast<size_t>(port));
    advance(output, now);
    // Copied field by field, so the counts in requested are ignored.
    output.state.power = requested.power;
    output.state.mode = requested.mode;
    output.state.regulationMode = requested.regulationMode;
    output.state.turnRatio = requested.turnRatio;
    output.state.runState = requested.runState;
    output.state.tachoLimit = requested.tachoLimit;
    // Each set restarts the limit: repeating 360 after 200 degrees allows 360 more, not 160.
    output.limitLeftDegrees = requested.tachoLimit;
}

OutputState MotorOutputs::get(int port, TimePoint now) {
    Output& output = outputs_.at(static_cast<size_t>(port));
    advance(output, now);
    OutputState state = output.state;
    state.tachoCount = wholeDegrees(output.tachoDegrees);
    state.blockTachoCount = wholeDegrees(output.blockDegrees);
    state.rotationCount = wholeDegrees(output.rotationDegrees);
    return state;
}

void MotorOutputs::resetPosition(int port, bool relativeToLastMovement, TimePoint now) {
    Output& output = outputs_.at(static_cast<size_t>(port));
    advance(output, now);
    if (relativeToLastMovement)
        output.blockDegrees = 0;
    else
        output.rotationDegrees = 0;
}

// The degrees left to a limit are kept apart from this count, so a reset neither prolongs nor
// shortens the movement.
void MotorOutputs::resetTachoCount(int port, TimePoint now) {
    Output& output = outputs_.at(static_cast<size_t>(port));
    advance(output, now);
    output.tachoDegrees = 0;
}

}  // namespace nxtsim
