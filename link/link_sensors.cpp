// SET INPUT MODE, GET INPUT VALUES and the low-speed commands LS WRITE, LS GET STATUS and LS READ,
// with their published telegram lengths.
#include "link_sensors.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "detail/direct_exchange.h"

namespace {

constexpr uint8_t kSetInputMode = 0x05;
constexpr uint8_t kLsGetStatus = 0x0E;
constexpr uint8_t kLsWrite = 0x0F;
constexpr uint8_t kLsRead = 0x10;

constexpr int32_t kLowSpeedBufferBytes = 16;
constexpr auto kLowSpeedPollPause = std::chrono::milliseconds(2);
constexpr auto kLowSpeedWaitLimit = std::chrono::milliseconds(250);

using linkdetail::exchange;
using linkdetail::kGetInputValues;
using linkdetail::low8;
using linkdetail::Telegram;

int32_t uint16At(const uint8_t* field) { return field[0] | (field[1] << 8); }

// The brick's status byte of an LS GET STATUS, or the failure; bytes ready in *ready.
int32_t lowSpeedStatus(BrickHandle brick, int32_t port, int32_t* ready) {
    const Telegram<2> command = {kLsGetStatus, low8(port)};
    Telegram<3> reply = {};
    const int32_t failure = exchange(brick, command, reply);
    if (failure != 0) return failure;
    *ready = reply[2];
    return reply[1];
}

}  // namespace

int32_t setInputMode(BrickHandle brick, int32_t port, int32_t type, int32_t mode) {
    const Telegram<4> command = {kSetInputMode, low8(port), low8(type), low8(mode)};
    return linkdetail::sendForStatusByte(brick, command);
}

InputReading getInputValues(BrickHandle brick, int32_t port) {
    const Telegram<2> command = {kGetInputValues, low8(port)};
    Telegram<15> reply = {};
    InputReading reading;
    const int32_t failure = exchange(brick, command, reply);
    if (failure != 0) {
        reading.status = failure;
        return reading;
    }
    reading.status = reply[1];
    reading.valid = reply[3] != 0;
    reading.type = reply[5];
    reading.mode = reply[6];
    reading.raw = uint16At(&reply[7]);
    reading.normalized = uint16At(&reply[9]);
    reading.scaled = static_cast<int16_t>(uint16At(&reply[11]));
    return reading;
}

LowSpeedData readI2cRegisters(BrickHandle brick, int32_t port, uint8_t address, uint8_t firstRegister,
                              int32_t count) {
    if (count < 1 || count > kLowSpeedBufferBytes) return {-1, {}};
    const Telegram<6> write = {kLsWrite, low8(port), 2, low8(count), address, firstRegister};
    const auto deadline = std::chrono::steady_clock::now() + kLowSpeedWaitLimit;
    for (;;) {
        const int32_t status = linkdetail::sendForStatusByte(brick, write);
        if (status == 0) break;
        if (status != kLowSpeedNotReady || std::chrono::steady_clock::now() >= deadline) return {status, {}};
        std::this_thread::sleep_for(kLowSpeedPollPause);
    }

    for (;;) {
        int32_t ready = 0;
        const int32_t status = lowSpeedStatus(brick, port, &ready);
        if (status == 0 && ready >= count) break;
        if (status != 0 && status != kLowSpeedPending) return {status, {}};
        if (std::chrono::steady_clock::now() >= deadline) return {kLowSpeedPending, {}};
        std::this_thread::sleep_for(kLowSpeedPollPause);
    }

    const Telegram<2> read = {kLsRead, low8(port)};
    Telegram<19> reply = {};
    if (const int32_t failure = exchange(brick, read, reply); failure != 0) return {failure, {}};
    if (reply[1] != 0) return {reply[1], {}};
    const int32_t delivered = std::min<int32_t>(reply[2], count);
    return {0, std::vector<uint8_t>(reply.begin() + 3, reply.begin() + 3 + delivered)};
}
