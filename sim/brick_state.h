// SPDX-License-Identifier: GPL-3.0-or-later
// The state behind nxtsim::Brick, shared by the handlers of system commands and direct commands.
// Callers hold the brick's lock for every access.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_store.h"
#include "firmware_modules.h"
#include "motor_outputs.h"
#include "sensor_inputs.h"
#include "sim_brick.h"

namespace nxtsim::detail {

struct BrickState {
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr size_t kMailboxCount = 20;
    static constexpr size_t kMessagesPerMailbox = 5;
    static constexpr size_t kMaxMessageBytes = 59;
    static constexpr uint32_t kSleepTimeoutMs = 600000;
    // The Bluetooth chip takes a new brick name this long after SET BRICK NAME has answered.
    static constexpr std::chrono::milliseconds kRenameBusy{300};

    explicit BrickState(BrickConfig brickConfig);
    TimePoint now() const { return config.clock ? config.clock() : std::chrono::steady_clock::now(); }

    BrickConfig config;
    std::string name;
    uint16_t batteryMillivolts;
    FileStore files;
    FirmwareModules modules;
    MotorOutputs outputs;
    SensorInputs inputs;
    std::optional<std::string> runningProgram;
    uint8_t programHandle = 0;  // the file handle the running program keeps open
    // A second START PROGRAM let go of programHandle: the program runs on without it, and the
    // number may now belong to another file.
    bool programHandleReleased = false;
    std::array<std::deque<std::vector<uint8_t>>, kMailboxCount> mailboxes;
    std::vector<ToneEvent> tones;
    std::vector<SoundEvent> sounds;
    TimePoint lastKeepAlive;
    TimePoint bluetoothBusyUntil{};  // SET BRICK NAME meanwhile gives 94
    std::vector<uint8_t> lastReply;  // the reply buffer, as a later telegram may find it
    uint32_t telegramCount = 0;
    bool paired = false;
    bool bootedToSamba = false;  // after BOOT the firmware no longer runs
};

// The UI's settings file, written with its defaults at start-up when it is missing (never again
// until the next start: a DELETE removes it for good).
void writeSettingsFileIfMissing(BrickState& state);
// Ends the running program, if any: its file handle is given back (or, when a second START
// PROGRAM had let go of it, that handle number is closed, whoever holds it) and the inputs
// return to NO_SENSOR.
void endProgram(BrickState& state);

// Both return the reply, type byte first, or nothing when the brick sends none.
std::optional<std::vector<uint8_t>> handleSystemCommand(BrickState& state, std::span<const uint8_t> telegram);
std::vector<uint8_t> handleDirectCommand(BrickState& state, std::span<const uint8_t> telegram);

}  // namespace nxtsim::detail

namespace nxtsim {

struct Brick::State : detail::BrickState {
    using BrickState::BrickState;
};

}  // namespace nxtsim
