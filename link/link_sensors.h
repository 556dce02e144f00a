// SPDX-License-Identifier: GPL-3.0-or-later
// The four sensor inputs beyond their scaled value: setting a port's sensor type and mode, reading
// all the values the brick keeps for a port, and the low-speed (I2C) commands that reach digital
// sensors such as the ultrasonic one. As with every direct command, the brick's status byte is a
// value (0xE0: port not set up for I2C, 0x20: transaction still running, 0xDD: bus error), and a
// negative LinkStatus means the exchange itself failed.
#pragma once

#include <cstdint>
#include <vector>

#include "link_types.h"

// Sensor types and modes of SET INPUT MODE, as the firmware numbers them.
namespace sensortype {
constexpr int32_t kNoSensor = 0x00, kSwitch = 0x01, kTemperature = 0x02, kLightActive = 0x05,
                  kLightInactive = 0x06, kSoundDb = 0x07, kSoundDba = 0x08, kLowSpeed9V = 0x0B,
                  kColorFull = 0x0D;
}  // namespace sensortype
namespace sensormode {
constexpr int32_t kRaw = 0x00, kBoolean = 0x20, kPercent = 0x80, kCelsius = 0xA0;
}  // namespace sensormode

// The brick's status byte for a low-speed transaction that has not ended yet.
constexpr int32_t kLowSpeedPending = 0x20;
// The brick's status byte for a port not (or not yet) set up for I2C.
constexpr int32_t kLowSpeedNotReady = 0xE0;

// SET INPUT MODE; the low 8 bits of each argument are sent. The reply's status byte.
int32_t setInputMode(BrickHandle brick, int32_t port, int32_t type, int32_t mode);

struct InputReading {
    int32_t status = 0;  // 0, the brick's status byte, or a negative LinkStatus
    bool valid = false;  // the brick has a fresh sample for the type it was given
    int32_t type = 0, mode = 0;
    int32_t raw = 0, normalized = 0;  // 0..1023 for analog sensors
    int32_t scaled = 0;               // as the mode makes it: 0/1, percent, tenths of a degree ...
};
// GET INPUT VALUES. The fields are those of the reply, also when the brick's status is not 0.
InputReading getInputValues(BrickHandle brick, int32_t port);

struct LowSpeedData {
    int32_t status = 0;          // 0, the brick's status byte, or a negative LinkStatus
    std::vector<uint8_t> bytes;  // the bytes the device answered, when status is 0
};
// Reads `count` (1..16) bytes from the registers of the I2C device at `address` (the 8-bit
// write address, 0x02 for LEGO's sensors), starting at `firstRegister`: LS WRITE (sent again
// while it answers kLowSpeedNotReady, as a brick does for about 25 ms after a low-speed type was
// chosen), LS GET STATUS until the bytes are ready (a transaction takes some milliseconds on the
// brick), LS READ. Both waits ask again every 2 ms and together last at most 250 ms, after which
// the last status (kLowSpeedNotReady or kLowSpeedPending) is returned. A count outside 1..16 is
// refused with -1 and nothing is sent.
LowSpeedData readI2cRegisters(BrickHandle brick, int32_t port, uint8_t address, uint8_t firstRegister,
                              int32_t count);
