// SPDX-License-Identifier: GPL-3.0-or-later
// The three outputs A..C. A running output (MOTORON, power != 0, run state RUNNING) turns at
// 10 degrees per second per unit of power, so its tacho counts grow with time; a tacho limit stops
// it after that many degrees, counted from when the limit was set, with the run state back at IDLE.
// Positions are advanced lazily to the time asked about.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "sim_brick.h"

namespace nxtsim {

class MotorOutputs {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr int kOutputCount = 3;
    static constexpr double kDegreesPerSecondPerPower = 10.0;
    static constexpr uint8_t kModeMotorOn = 0x01;
    static constexpr uint8_t kRunStateIdle = 0x00;
    static constexpr uint8_t kRunStateRunning = 0x20;

    explicit MotorOutputs(TimePoint start);

    void set(int port, const OutputState& requested, TimePoint now);
    OutputState get(int port, TimePoint now);
    // relativeToLastMovement: the block count, else the program-relative rotation count.
    void resetPosition(int port, bool relativeToLastMovement, TimePoint now);
    void resetTachoCount(int port, TimePoint now);

private:
    struct Output {
        OutputState state;
        double tachoDegrees = 0, blockDegrees = 0, rotationDegrees = 0;
        double limitLeftDegrees = 0;  // only with a tacho limit
        TimePoint updated;
    };
    void advance(Output& output, TimePoint now);

    std::array<Output, kOutputCount> outputs_;
};

}  // namespace nxtsim
