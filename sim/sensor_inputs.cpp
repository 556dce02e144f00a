// SPDX-License-Identifier: GPL-3.0-or-later
// Sensor values of the simulated brick. The signal is a sine per port (periods 2, 3, 4 and 5 s);
// a touch sensor sees it as pressed while the signal is in its upper half, a colour sensor as one
// of its six colours. Counting modes count the crossings of the half-way mark since the last
// reset, as the firmware counts edges.
#include "sensor_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace nxtsim {

namespace {

constexpr uint8_t kTypeSwitch = 0x01, kTypeTemperature = 0x02, kTypeAngle = 0x04;
constexpr uint8_t kTypeColorFull = 0x0D, kTypeColorNone = 0x11;
constexpr uint8_t kUltrasonicAddress = 0x02;  // the 8-bit write address of LEGO's I2C sensors
constexpr uint8_t kLowSpeedPending = 0x20, kLowSpeedBusError = 0xDD;
constexpr int kColourCount = 6;  // black, blue, green, yellow, red, white: 1..6
constexpr uint8_t kModeMask = 0xE0;
constexpr uint8_t kModeRaw = 0x00, kModeBoolean = 0x20, kModeTransitionCount = 0x40,
                  kModePeriodCounter = 0x60, kModePercent = 0x80, kModeCelsius = 0xA0, kModeFahrenheit = 0xC0,
                  kModeAngleSteps = 0xE0;
constexpr uint16_t kRawMax = 1023;
constexpr uint16_t kRawTouchPressed = 183;
// The bus runs at about 9600 bit/s: a byte with its acknowledge takes about a millisecond.
constexpr auto kLowSpeedTimePerByte = std::chrono::milliseconds(1);
constexpr uint8_t kTypeNoSensor = 0x00, kTypeSoundDb = 0x07, kTypeSoundDba = 0x08;

// How long the firmware's input module marks a port's values not valid after its type changed:
// one count per 1 ms round, longer for the sound and color sensors.
std::chrono::milliseconds settlingTime(uint8_t type) {
    if (type == kTypeSoundDb || type == kTypeSoundDba) return std::chrono::milliseconds(300);
    if (type >= kTypeColorFull && type <= kTypeColorNone) return std::chrono::milliseconds(400);
    return std::chrono::milliseconds(20);
}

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

const std::vector<std::string>& attachedSensorNames() {
    static const std::vector<std::string> names = {"any",   "none",       "touch", "light",
                                                   "sound", "ultrasonic", "color", "temperature"};
    return names;
}

std::optional<AttachedSensor> attachedSensorFromName(const std::string& name) {
    const auto& names = attachedSensorNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<AttachedSensor>(i);
    return std::nullopt;
}

SensorInputs::SensorInputs(TimePoint start, AttachedSensors attached) : start_(start) {
    for (size_t port = 0; port < inputs_.size(); ++port) {
        inputs_[port].attached = attached[port];
        inputs_[port].countingSince = start;
        inputs_[port].lowSpeedDoneAt = start;
    }
    resetAll(start);
}

void SensorInputs::resetAll(TimePoint now) {
    for (int port = 0; port < kInputCount; ++port) setMode(port, kTypeNoSensor, 0, now);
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
    input.validFrom = now + settlingTime(type);
    input.lowSpeedReady.clear();
    input.lowSpeedFailed = false;
    input.lowSpeedDoneAt = now;
    input.lowSpeedSetUpAt = isLowSpeed(port) ? now + kLowSpeedSetupTime : now;
}

InputValues SensorInputs::values(int port, TimePoint now) const {
    const Input& input = inputs_.at(static_cast<size_t>(port));
    InputValues v;
    v.valid = now >= input.validFrom;
    v.type = input.type;
    v.mode = input.mode;
    // Not sampled: NO_SENSOR ports, ports still settling, and I2C sensors (read over LSREAD).
    if (!v.valid || input.type == kTypeNoSensor || isLowSpeed(port)) return v;

    const double level = signal(port, now);
    const AttachedSensor attached = input.attached;
    const bool matching = attached == AttachedSensor::Matching;
    if (input.type == kTypeColorFull) {
        // Only a colour sensor answers the colour handshake; without one no sample is ever taken.
        if (!matching && attached != AttachedSensor::Color) {
            v.valid = false;
            return v;
        }
        v.raw = v.normalized = static_cast<uint16_t>(std::lround(100 + level * 800));
        v.scaled =
            static_cast<int16_t>(1 + std::min(kColourCount - 1, static_cast<int>(level * kColourCount)));
        v.calibrated = static_cast<int16_t>(v.normalized);
        return v;
    }
    const bool colourType = input.type > kTypeColorFull && input.type <= kTypeColorNone;
    const bool touchLine = attached == AttachedSensor::Touch || (matching && input.type == kTypeSwitch);
    // Nothing analog drives the line of an empty port or of a digital sensor: it stays high.
    const bool openLine = attached == AttachedSensor::None || attached == AttachedSensor::Ultrasonic ||
                          (attached == AttachedSensor::Color && !colourType);
    if (touchLine)
        v.raw = level > 0.5 ? kRawTouchPressed : kRawMax;  // pressed pulls the line low
    else if (openLine)
        v.raw = kRawMax;
    else
        v.raw = static_cast<uint16_t>(std::lround(100 + level * 800));
    v.normalized = v.raw;

    const bool pressed = v.raw < kRawMax * 45 / 100;
    const double countingSeconds = secondsBetween(input.countingSince, now);
    const auto crossings = static_cast<int16_t>(countingSeconds / (periodSeconds(port) / 2));
    switch (input.mode & kModeMask) {
        case kModeRaw:
            v.scaled = static_cast<int16_t>(v.raw);
            break;
        case kModeBoolean:
            v.scaled = pressed ? 1 : 0;
            break;
        case kModeTransitionCount:
            v.scaled = crossings;
            break;
        case kModePeriodCounter:
            v.scaled = static_cast<int16_t>(crossings / 2);
            break;
        case kModePercent:
            v.scaled = static_cast<int16_t>((kRawMax - v.normalized) * 100 / kRawMax);
            break;
        case kModeCelsius:
            v.scaled = static_cast<int16_t>(150 + v.raw * 100 / kRawMax);
            break;  // 0.1 °C
        case kModeFahrenheit:
            v.scaled = static_cast<int16_t>((150 + v.raw * 100 / kRawMax) * 9 / 5 + 320);
            break;
        case kModeAngleSteps:
            v.scaled = static_cast<int16_t>(countingSeconds * 16);
            break;
    }
    if (input.type == kTypeTemperature && (input.mode & kModeMask) == kModeRaw)
        v.scaled = static_cast<int16_t>(v.raw);
    if (input.type == kTypeAngle) v.normalized = v.raw;
    v.calibrated = static_cast<int16_t>(v.normalized);
    return v;
}

void SensorInputs::resetScaledValue(int port, TimePoint now) {
    inputs_.at(static_cast<size_t>(port)).countingSince = now;
}

bool SensorInputs::isLowSpeed(int port) const {
    const uint8_t type = inputs_.at(static_cast<size_t>(port)).type;
    return type == kTypeLowSpeed || type == kTypeLowSpeed9V;
}

bool SensorInputs::lowSpeedChannelReady(int port, TimePoint now) const {
    return now >= inputs_.at(static_cast<size_t>(port)).lowSpeedSetUpAt;
}

bool SensorInputs::answersI2c(int port) const {
    const AttachedSensor attached = inputs_.at(static_cast<size_t>(port)).attached;
    return attached == AttachedSensor::Ultrasonic || attached == AttachedSensor::Matching;
}

void SensorInputs::lowSpeedWrite(int port, std::span<const uint8_t> tx, uint8_t rxBytes, TimePoint now) {
    Input& input = inputs_.at(static_cast<size_t>(port));
    input.lowSpeedReady.clear();
    input.lowSpeedDoneAt = now + kLowSpeedTimePerByte * static_cast<int>(tx.size() + rxBytes + 1);
    input.lowSpeedFailed = !answersI2c(port) || tx.empty() || tx[0] != kUltrasonicAddress;
    if (input.lowSpeedFailed) return;
    const auto registers = ultrasonicRegisters(signal(port, now));
    const uint8_t firstRegister = tx.size() >= 2 ? tx[1] : 0;
    for (uint8_t i = 0; i < rxBytes; ++i)
        input.lowSpeedReady.push_back(registers[(firstRegister + i) & 0xFF]);
}

LowSpeedStatus SensorInputs::lowSpeedStatus(int port, TimePoint now) const {
    const Input& input = inputs_.at(static_cast<size_t>(port));
    if (now < input.lowSpeedDoneAt) return {kLowSpeedPending, 0};
    if (input.lowSpeedFailed) return {kLowSpeedBusError, 0};
    return {0, static_cast<uint8_t>(input.lowSpeedReady.size())};
}

std::vector<uint8_t> SensorInputs::lowSpeedRead(int port, TimePoint now, uint8_t* status) {
    *status = lowSpeedStatus(port, now).status;
    if (*status != 0) return {};
    return std::exchange(inputs_.at(static_cast<size_t>(port)).lowSpeedReady, {});
}

}  // namespace nxtsim
