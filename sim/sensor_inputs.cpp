// Sensor values of the simulated brick. The signal is a sine per port (periods 2, 3, 4 and 5 s);
// a switch sees it as pressed while the signal is in its upper half. Counting modes count the
// crossings of the half-way mark since the last reset, as the firmware counts edges.
#include "sensor_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace nxtsim {

namespace {

constexpr uint8_t kTypeSwitch = 0x01, kTypeTemperature = 0x02, kTypeAngle = 0x04;
constexpr uint8_t kModeMask = 0xE0;
constexpr uint8_t kModeRaw = 0x00, kModeBoolean = 0x20, kModeTransitionCount = 0x40,
                  kModePeriodCounter = 0x60, kModePercent = 0x80, kModeCelsius = 0xA0,
                  kModeFahrenheit = 0xC0, kModeAngleSteps = 0xE0;
constexpr uint16_t kRawMax = 1023;

double periodSeconds(int port) { return 2.0 + port; }

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::max(0.0, std::chrono::duration<double>(to - from).count());
}

// A register file shaped like the LEGO ultrasonic sensor's: version, product, type, distance.
std::array<uint8_t, 256> ultrasonicRegisters(double distanceSignal) {
    std::array<uint8_t, 256> registers{};
    auto put = [&](size_t at, const char* text) {
        for (size_t i = 0; text[i]; ++i) registers[at + i] = static_cast<uint8_t>(text[i]);
    };
    put(0x00, "V1.0");
    put(0x08, "LEGO");
    put(0x10, "Sonar");
    put(0x14, "10E-2m");
    registers[0x42] = static_cast<uint8_t>(10 + distanceSignal * 150);  // centimetres
    return registers;
}

}  // namespace

SensorInputs::SensorInputs(TimePoint start) : start_(start) {
    for (Input& input : inputs_) input.countingSince = start;
}

double SensorInputs::signal(int port, TimePoint now) const {
    const double t = secondsBetween(start_, now);
    return 0.5 + 0.5 * std::sin(2 * std::numbers::pi * t / periodSeconds(port));
}

void SensorInputs::setMode(int port, uint8_t type, uint8_t mode, TimePoint now) {
    Input& input = inputs_.at(static_cast<size_t>(port));
    input.type = type;
    input.mode = mode;
    input.countingSince = now;
    input.lowSpeedReady.clear();
}

InputValues SensorInputs::values(int port, TimePoint now) const {
    const Input& input = inputs_.at(static_cast<size_t>(port));
    InputValues v;
    v.valid = true;
    v.type = input.type;
    v.mode = input.mode;
    if (isLowSpeed(port)) return v;  // the value of an I2C sensor comes over LSREAD

    const double level = signal(port, now);
    if (input.type == kTypeSwitch)
        v.raw = level > 0.5 ? 183 : kRawMax;  // pressed pulls the line low
    else
        v.raw = static_cast<uint16_t>(std::lround(100 + level * 800));
    v.normalized = v.raw;

    const bool pressed = v.raw < kRawMax * 45 / 100;
    const double countingSeconds = secondsBetween(input.countingSince, now);
    const auto crossings = static_cast<int16_t>(countingSeconds / (periodSeconds(port) / 2));
    switch (input.mode & kModeMask) {
        case kModeRaw: v.scaled = static_cast<int16_t>(v.raw); break;
        case kModeBoolean: v.scaled = pressed ? 1 : 0; break;
        case kModeTransitionCount: v.scaled = crossings; break;
        case kModePeriodCounter: v.scaled = static_cast<int16_t>(crossings / 2); break;
        case kModePercent: v.scaled = static_cast<int16_t>((kRawMax - v.normalized) * 100 / kRawMax); break;
        case kModeCelsius: v.scaled = static_cast<int16_t>(150 + v.raw * 100 / kRawMax); break;  // 0.1 °C
        case kModeFahrenheit:
            v.scaled = static_cast<int16_t>((150 + v.raw * 100 / kRawMax) * 9 / 5 + 320);
            break;
        case kModeAngleSteps: v.scaled = static_cast<int16_t>(countingSeconds * 16); break;
    }
    if (input.type == kTypeTemperature && (input.mode & kModeMask) == kModeRaw) v.scaled = static_cast<int16_t>(v.raw);
    if (input.type == kTypeAngle) v.normalized = v.raw;
    v.calibrated = static_cast<int16_t>(v.normalized);
    return v;
}

void SensorInputs::resetScaledValue(int port, TimePoint now) { inputs_.at(static_cast<size_t>(port)).countingSince = now; }

bool SensorInputs::isLowSpeed(int port) const {
    const uint8_t type = inputs_.at(static_cast<size_t>(port)).type;
    return type == kTypeLowSpeed || type == kTypeLowSpeed9V;
}

void SensorInputs::lowSpeedWrite(int port, std::span<const uint8_t> tx, uint8_t rxBytes, TimePoint now) {
    Input& input = inputs_.at(static_cast<size_t>(port));
    const auto registers = ultrasonicRegisters(signal(port, now));
    const uint8_t firstRegister = tx.size() >= 2 ? tx[1] : 0;
    input.lowSpeedReady.clear();
    for (uint8_t i = 0; i < rxBytes; ++i) input.lowSpeedReady.push_back(registers[(firstRegister + i) & 0xFF]);
}

uint8_t SensorInputs::lowSpeedBytesReady(int port) const {
    return static_cast<uint8_t>(inputs_.at(static_cast<size_t>(port)).lowSpeedReady.size());
}

std::vector<uint8_t> SensorInputs::lowSpeedRead(int port) {
    return std::exchange(inputs_.at(static_cast<size_t>(port)).lowSpeedReady, {});
}

}  // namespace nxtsim
