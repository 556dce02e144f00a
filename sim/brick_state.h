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
    std::array<std::deque<std::vector<uint8_t>>, kMailboxCount> mailboxes;
    std::vector<ToneEvent> tones;
    std::vector<SoundEvent> sounds;
    TimePoint lastKeepAlive;
    uint32_t telegramCount = 0;
    bool paired = false;
    bool bootedToSamba = false;  // after BOOT the firmware no longer runs
};

// Both return the reply, type byte first, or nothing when the brick sends none.
std::optional<std::vector<uint8_t>> handleSystemCommand(BrickState& state, std::span<const uint8_t> telegram);
std::vector<uint8_t> handleDirectCommand(BrickState& state, std::span<const uint8_t> telegram);

}  // namespace nxtsim::detail

namespace nxtsim {

struct Brick::State : detail::BrickState {
    using BrickState::BrickState;
};

}  // namespace nxtsim
