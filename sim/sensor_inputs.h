// The four sensor ports 1..4 (0..3 on the wire). Each port sees a signal that changes with time
// (a slow wave, a different period per port), turned into raw, normalized and scaled values by
// its sensor type and mode as the firmware's input module does. Low-speed (I2C) ports hold a
// simulated LEGO ultrasonic sensor behind LSWRITE/LSREAD.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace nxtsim {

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

    explicit SensorInputs(TimePoint start);

    void setMode(int port, uint8_t type, uint8_t mode, TimePoint now);
    InputValues values(int port, TimePoint now) const;
    void resetScaledValue(int port, TimePoint now);

    bool isLowSpeed(int port) const;
    // One I2C transaction: the first byte sent is the device address, the second the register
    // to read from; rxBytes bytes of the register file are then ready for LSREAD.
    void lowSpeedWrite(int port, std::span<const uint8_t> tx, uint8_t rxBytes, TimePoint now);
    uint8_t lowSpeedBytesReady(int port) const;
    std::vector<uint8_t> lowSpeedRead(int port);  // the ready bytes, then none are ready

private:
    struct Input {
        uint8_t type = 0, mode = 0;
        TimePoint countingSince;  // transition, period and angle counts start here
        std::vector<uint8_t> lowSpeedReady;
    };
    double signal(int port, TimePoint now) const;  // 0..1

    TimePoint start_;
    std::array<Input, kInputCount> inputs_;
};

}  // namespace nxtsim
