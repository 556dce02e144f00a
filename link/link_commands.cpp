// The direct commands: each builds its zero-filled telegram, exchanges it with a reply requested,
// and reads its one value from the reply. Lengths are those of the published telegrams.
#include "link_commands.h"

#include <cstring>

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

using linkdetail::exchange;
using linkdetail::kGetInputValues;
using linkdetail::low8;
using linkdetail::sendForStatusByte;
using linkdetail::Telegram;

void putUint16(uint8_t* field, int32_t value) {
    field[0] = low8(value);
    field[1] = low8(value >> 8);
}

int32_t readOutputState(BrickHandle brick, int32_t port, Telegram<24>& reply) {
    const Telegram<2> command = {kGetOutputState, low8(port)};
    return exchange(brick, command, reply);
}

Telegram<12> setOutputStateCommand(int32_t port) {
    Telegram<12> command = {};
    command[0] = kSetOutputState;
    command[1] = low8(port);
    return command;
}

}  // namespace

int32_t playSoundFile(BrickHandle brick, const std::string& fileName, int32_t loop) {
    // A longer name would have to be cut, and the brick would play another file than asked for.
    if (fileName.size() > kBrickFileNameMaxBytes || linkdetail::holdsZeroByte(fileName)) return -1;
    // The brick takes the name as a pattern, and would play the newest file it matches.
    if (fileName.find('*') != std::string::npos) return NXT_ERR_PATTERN_NAME;
    Telegram<22> command = {};
    command[0] = kPlaySoundFile;
    command[1] = low8(loop);
    std::memcpy(&command[2], fileName.data(), fileName.size());
    return sendForStatusByte(brick, command);
}

int32_t playTone(BrickHandle brick, int32_t frequencyHz, int32_t durationMs) {
    Telegram<5> command = {};
    command[0] = kPlayTone;
    putUint16(&command[1], frequencyHz);
    putUint16(&command[3], durationMs);
    return sendForStatusByte(brick, command);
}

int32_t setMotorPower(BrickHandle brick, int32_t port, int32_t power) {
    Telegram<24> state = {};
    const int32_t failure = readOutputState(brick, port, state);
    if (failure != 0) return failure;
    Telegram<12> command = setOutputStateCommand(port);
    command[2] = low8(power);
    std::memcpy(&command[3], &state[4], 4);  // mode, regulation mode, turn ratio, run state
    std::memcpy(&command[7], &state[8], 4);  // tacho limit
    return sendForStatusByte(brick, command);
}

int32_t runMotor(BrickHandle brick, int32_t port) {
    Telegram<24> state = {};
    const int32_t failure = readOutputState(brick, port, state);
    if (failure != 0) return failure;
    Telegram<12> command = setOutputStateCommand(port);
    command[2] = state[3];
    command[3] = kModeMotorOnBrake;
    command[4] = kRegulationIdle;
    command[5] = state[6];
    command[6] = kRunStateRunning;
    std::memcpy(&command[7], &state[8], 4);
    return sendForStatusByte(brick, command);
}

int32_t stopMotor(BrickHandle brick, int32_t port, int32_t coast) {
    Telegram<12> command = setOutputStateCommand(port);
    if (coast == 0) {
        command[3] = kModeMotorOnBrake;
        command[4] = kRegulationMotorSpeed;
        command[6] = kRunStateRunning;
    } else {
        command[6] = kRunStateIdle;
    }
    return sendForStatusByte(brick, command);
}

int32_t keepAlive(BrickHandle brick) {
    const Telegram<1> command = {kKeepAlive};
    Telegram<6> reply = {};
    const int32_t failure = exchange(brick, command, reply);
    return failure != 0 ? failure : reply[1];
}

int32_t getBatteryLevel(BrickHandle brick) {
    const Telegram<1> command = {kGetBatteryLevel};
    Telegram<4> reply = {};
    const int32_t failure = exchange(brick, command, reply);
    return failure != 0 ? failure : reply[2] | (reply[3] << 8);
}

int32_t getMotorPower(BrickHandle brick, int32_t port) {
    Telegram<24> reply = {};
    const int32_t failure = readOutputState(brick, port, reply);
    return failure != 0 ? failure : static_cast<int8_t>(reply[3]);
}

int32_t getSensorValue(BrickHandle brick, int32_t port) {
    // The scaled value whatever the reply's status byte says, as the field has always shown it.
    const InputReading reading = getInputValues(brick, port);
    return reading.status < 0 ? reading.status : reading.scaled;
}
