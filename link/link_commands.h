// SPDX-License-Identifier: GPL-3.0-or-later
// Direct commands to an opened brick: sounds, the three outputs, the four inputs, the battery and
// the keep-alive. Each sends its telegram with a reply requested and returns the reply's value, or
// a negative LinkStatus when the driver fails, warns, or the reply echoes another opcode. The
// brick's own status byte is a value, never a failure. The panels and the poller rely on these
// values as they are, also where a value and a failure read the same (getMotorPower's -1).
#pragma once

#include <cstdint>
#include <string>

#include "link_types.h"

// The reply's status byte (0..255). A name of more than 19 bytes, or one holding a zero byte,
// is refused with -1, one holding a '*' (a pattern to the brick) with NXT_ERR_PATTERN_NAME, and
// nothing is sent. `loop` 0 plays once; its low 8 bits are sent.
int32_t playSoundFile(BrickHandle brick, const std::string& fileName, int32_t loop);
// The low 16 bits of each argument are sent. The reply's status byte.
int32_t playTone(BrickHandle brick, int32_t frequencyHz, int32_t durationMs);
// Reads the output's state and writes it back with the new power. The status byte of the write.
int32_t setMotorPower(BrickHandle brick, int32_t port, int32_t power);
// Reads the output's state and starts the motor with the power the brick reported.
int32_t runMotor(BrickHandle brick, int32_t port);
// `coast` not 0 lets the motor run free; 0 brakes it. The reply's status byte.
int32_t stopMotor(BrickHandle brick, int32_t port, int32_t coast);
// The reply's status byte (the brick's sleep time limit is not read).
int32_t keepAlive(BrickHandle brick);
// Battery voltage in millivolts, 0..65535.
int32_t getBatteryLevel(BrickHandle brick);
// The output's power set point, -128..127 (note: -1 is also the value of a failure).
int32_t getMotorPower(BrickHandle brick, int32_t port);
// The same reading with its failure apart from its value, for callers that must not show a
// failure as a power.
struct MotorPowerReading {
    int32_t status = 0;  // 0 when read, else a negative LinkStatus
    int32_t power = 0;   // -128..127 when read
};
MotorPowerReading readMotorPower(BrickHandle brick, int32_t port);
// The input's scaled value, -32768..32767.
int32_t getSensorValue(BrickHandle brick, int32_t port);
