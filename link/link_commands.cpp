// SPDX-License-Identifier: GPL-3.0-or-later
// The direct commands: each writes its telegram field by field at its layout's length,
// exchanges it with a reply requested, and reads its value from the reply's fields.
#include "link_commands.h"

#include "detail/direct_exchange.h"
#include "detail/link_text.h"
#include "link_connection.h"
#include "link_sensors.h"
#include "nxt_driver.h"

namespace {

constexpr uint8_t kPlaySoundFile = 0x02;
constexpr uint8_t kPlayTone = 0x03;
constexpr uint8_t kSetOutputState = 0x04;
constexpr uint8_t kGetOutputState = 0x06;
constexpr uint8_t kGetBatteryLevel = 0x0B;
constexpr uint8_t kKeepAlive = 0x0D;

constexpr uint8_t kModeMotorOnBrake = 0x03;
constexpr uint8_t kRegulationIdle = 0;
constexpr uint8_t kRegulationMotorSpeed = 1;
constexpr uint8_t kRunStateIdle = 0x00;
constexpr uint8_t kRunStateRunning = 0x20;

// Telegram lengths, opcode included; replies from the opcode echo on.
constexpr size_t kPlaySoundFileBytes = 22;
constexpr size_t kPlayToneBytes = 5;
constexpr size_t kSetOutputStateBytes = 12;
constexpr size_t kGetOutputStateReplyBytes = 24;
constexpr size_t kKeepAliveReplyBytes = 6;
constexpr size_t kBatteryReplyBytes = 4;
constexpr size_t kNameFieldBytes = kBrickFileNameMaxBytes + 1;

using linkdetail::DirectCommandWriter;
using linkdetail::DirectReplyReader;
using linkdetail::exchange;
using linkdetail::sendForStatusByte;
using linkdetail::Telegram;

// What SET OUTPUT STATE sets and GET OUTPUT STATE reports of one output.
struct OutputSetting {
    int8_t power = 0;
    uint8_t mode = 0;
    uint8_t regulation = kRegulationIdle;
    int8_t turnRatio = 0;
    uint8_t runState = kRunStateIdle;
    uint32_t tachoLimit = 0;
};

int32_t readOutputSetting(BrickHandle brick, int32_t port, OutputSetting& setting) {
    const auto command = DirectCommandWriter<2>(kGetOutputState).u8(port).telegram();
    Telegram<kGetOutputStateReplyBytes> reply = {};
    if (const int32_t failure = exchange(brick, command, reply); failure != 0) return failure;
    DirectReplyReader fields(reply);
    fields.skip(1);  // the port
    setting.power = fields.s8();
    setting.mode = fields.u8();
    setting.regulation = fields.u8();
    setting.turnRatio = fields.s8();
    setting.runState = fields.u8();
    setting.tachoLimit = fields.u32();
    return 0;
}

int32_t writeOutputSetting(BrickHandle brick, int32_t port, const OutputSetting& setting) {
    const auto command = DirectCommandWriter<kSetOutputStateBytes>(kSetOutputState)
                             .u8(port)
                             .u8(setting.power)
                             .u8(setting.mode)
                             .u8(setting.regulation)
                             .u8(setting.turnRatio)
                             .u8(setting.runState)
                             .u32(setting.tachoLimit)
                             .telegram();
    return sendForStatusByte(brick, command);
}

}  // namespace

int32_t playSoundFile(BrickHandle brick, const std::string& fileName, int32_t loop) {
    // A longer name would have to be cut, and the brick would play another file than asked for.
    if (fileName.size() > kBrickFileNameMaxBytes || linkdetail::holdsZeroByte(fileName)) return -1;
    // The brick takes the name as a pattern, and would play the newest file it matches.
    if (fileName.find('*') != std::string::npos) return NXT_ERR_PATTERN_NAME;
    const auto command = DirectCommandWriter<kPlaySoundFileBytes>(kPlaySoundFile)
                             .u8(loop)
                             .nameField(fileName, kNameFieldBytes);
    return sendForStatusByte(brick, command.telegram());
}

int32_t playTone(BrickHandle brick, int32_t frequencyHz, int32_t durationMs) {
    const auto command = DirectCommandWriter<kPlayToneBytes>(kPlayTone).u16(frequencyHz).u16(durationMs);
    return sendForStatusByte(brick, command.telegram());
}

int32_t setMotorPower(BrickHandle brick, int32_t port, int32_t power) {
    OutputSetting setting;
    if (const int32_t failure = readOutputSetting(brick, port, setting); failure != 0) return failure;
    setting.power = static_cast<int8_t>(linkdetail::low8(power));
    return writeOutputSetting(brick, port, setting);
}

int32_t runMotor(BrickHandle brick, int32_t port) {
    OutputSetting setting;
    if (const int32_t failure = readOutputSetting(brick, port, setting); failure != 0) return failure;
    // The reported power, turn ratio and tacho limit; on with brake, unregulated, running.
    setting.mode = kModeMotorOnBrake;
    setting.regulation = kRegulationIdle;
    setting.runState = kRunStateRunning;
    return writeOutputSetting(brick, port, setting);
}

int32_t stopMotor(BrickHandle brick, int32_t port, int32_t coast) {
    OutputSetting setting;  // power 0, no tacho limit
    if (coast == 0) {
        setting.mode = kModeMotorOnBrake;
        setting.regulation = kRegulationMotorSpeed;
        setting.runState = kRunStateRunning;
    }
    return writeOutputSetting(brick, port, setting);
}

int32_t keepAlive(BrickHandle brick) {
    const auto command = DirectCommandWriter<1>(kKeepAlive).telegram();
    Telegram<kKeepAliveReplyBytes> reply = {};
    const int32_t failure = exchange(brick, command, reply);
    return failure != 0 ? failure : reply[1];
}

int32_t getBatteryLevel(BrickHandle brick) {
    const auto command = DirectCommandWriter<1>(kGetBatteryLevel).telegram();
    Telegram<kBatteryReplyBytes> reply = {};
    if (const int32_t failure = exchange(brick, command, reply); failure != 0) return failure;
    return DirectReplyReader(reply).u16();
}

int32_t getMotorPower(BrickHandle brick, int32_t port) {
    const MotorPowerReading reading = readMotorPower(brick, port);
    return reading.status != 0 ? reading.status : reading.power;
}

MotorPowerReading readMotorPower(BrickHandle brick, int32_t port) {
    OutputSetting setting;
    const int32_t failure = readOutputSetting(brick, port, setting);
    if (failure != 0) return {failure, 0};
    return {0, setting.power};
}

int32_t getSensorValue(BrickHandle brick, int32_t port) {
    // The scaled value whatever the reply's status byte says, as the field has always shown it.
    const InputReading reading = getInputValues(brick, port);
    return reading.status < 0 ? reading.status : reading.scaled;
}
