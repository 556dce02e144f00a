// SPDX-License-Identifier: GPL-3.0-or-later
// The four sensor ports 1..4 (0..3 on the wire). Each port sees a signal that changes with time
// (a slow wave, a different period per port), turned into raw, normalized and scaled values by
// its sensor type and mode as the firmware's input module does. What a port reads also depends on
// the sensor plugged into it: a touch sensor pulls the line low when pressed, an empty port (or a
// digital sensor) leaves it high, a LEGO ultrasonic sensor answers I2C transactions behind
// LSWRITE/LSGETSTATUS/LSREAD, a colour sensor gives colour numbers. A port may also hold "the
// sensor its type asks for", so that any type set gives that type's values. A port of type
// NO_SENSOR (every port at start) is never sampled and reads 0.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nxtsim {

// The sensor plugged into a port.
enum class AttachedSensor : uint8_t { Matching, None, Touch, Light, Sound, Ultrasonic, Color, Temperature };
using AttachedSensors = std::array<AttachedSensor, 4>;

// The names nxt-sim's --sensor option takes ("touch", "ultrasonic", ...), in the order above.
const std::vector<std::string>& attachedSensorNames();
std::optional<AttachedSensor> attachedSensorFromName(const std::string& name);

// The state of a port's last I2C transaction, as LSGETSTATUS and LSREAD report it.
struct LowSpeedStatus {
    uint8_t status = 0;      // 0, 0x20 while the transaction runs, 0xDD when no device answered
    uint8_t bytesReady = 0;  // when status is 0
};

struct InputValues {
    bool valid = false;
    uint8_t type = 0, mode = 0;
    uint16_t raw = 0, normalized = 0;
    int16_t scaled = 0, calibrated = 0;
};

class SensorInputs {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr int kInputCount = 4;
    static constexpr uint8_t kTypeLowSpeed = 0x0A, kTypeLowSpeed9V = 0x0B;
    static constexpr uint8_t kLastSensorType = 0x11;  // COLORNONE; 0x12 is internal
    static constexpr size_t kLowSpeedBufferBytes = 16;

    SensorInputs(TimePoint start, AttachedSensors attached);

    // A new type or mode marks the port's values not valid (and 0) until the firmware's
    // settling time for that type has passed.
    void setMode(int port, uint8_t type, uint8_t mode, TimePoint now);
    // Every port back to NO_SENSOR, as when a program ends.
    void resetAll(TimePoint now);
    InputValues values(int port, TimePoint now) const;
    void resetScaledValue(int port, TimePoint now);

    bool isLowSpeed(int port) const;
    // Right after a low-speed type is chosen the firmware is still setting the channel up, and
    // LS WRITE answers E0 for about kLowSpeedSetupTime.
    static constexpr std::chrono::milliseconds kLowSpeedSetupTime{25};
    bool lowSpeedChannelReady(int port, TimePoint now) const;
    // One I2C transaction: the first byte sent is the device address, the second the register
    // to read from; rxBytes bytes of the register file are then ready for LSREAD, once the
    // transaction has taken its time on the bus (about a millisecond a byte).
    void lowSpeedWrite(int port, std::span<const uint8_t> tx, uint8_t rxBytes, TimePoint now);
    LowSpeedStatus lowSpeedStatus(int port, TimePoint now) const;
    // The ready bytes (then none are ready), or nothing with the status that keeps them back.
    std::vector<uint8_t> lowSpeedRead(int port, TimePoint now, uint8_t* status);

private:
    struct Input {
        AttachedSensor attached = AttachedSensor::Matching;
        uint8_t type = 0, mode = 0;
        TimePoint countingSince;      // transition, period and angle counts start here
        TimePoint lowSpeedDoneAt;     // the last I2C transaction ends on the bus here
        bool lowSpeedFailed = false;  // no device acknowledged the last transaction
        TimePoint validFrom;
        TimePoint lowSpeedSetUpAt;  // LS WRITE is taken from here on
        std::vector<uint8_t> lowSpeedReady;
    };
    double signal(int port, TimePoint now) const;  // 0..1
    bool answersI2c(int port) const;

    TimePoint start_;
    std::array<Input, kInputCount> inputs_;
};

}  // namespace nxtsim
