// SPDX-License-Identifier: GPL-3.0-or-later
// SET INPUT MODE, GET INPUT VALUES and the low-speed commands LS WRITE, LS GET STATUS and LS READ,
// at their layouts' lengths.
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

// Bounds both the count readI2cRegisters accepts and the data room in the LS READ reply, so the
// two stay in step.
constexpr int32_t kLowSpeedBufferBytes = 16;
constexpr auto kLowSpeedPollPause = std::chrono::milliseconds(2);
constexpr auto kLowSpeedWaitLimit = std::chrono::milliseconds(250);

// LS WRITE: the I2C address and the register asked for go out, the data comes back.
constexpr int32_t kI2cRequestBytes = 2;
// Command byte, port, bytes to send and bytes to receive make 4; with the address and register the
// telegram is 6 bytes.
constexpr size_t kLsWriteBytes = 4 + kI2cRequestBytes;
constexpr size_t kGetInputValuesReplyBytes = 15;
constexpr size_t kLsGetStatusReplyBytes = 3;
constexpr size_t kLsReadReplyBytes = 3 + kLowSpeedBufferBytes;

using linkdetail::DirectCommandWriter;
using linkdetail::DirectReplyReader;
using linkdetail::exchange;
using linkdetail::kGetInputValues;
using linkdetail::Telegram;

// The brick's status byte of an LS GET STATUS, or the failure; bytes ready in *ready.
int32_t lowSpeedStatus(BrickHandle brick, int32_t port, int32_t* ready) {
    const auto command = DirectCommandWriter<2>(kLsGetStatus).u8(port).telegram();
    Telegram<kLsGetStatusReplyBytes> reply = {};
    const int32_t failure = exchange(brick, command, reply);
    if (failure != 0) return failure;
    *ready = DirectReplyReader(reply).u8();
    return reply[1];
}

}  // namespace

int32_t setInputMode(BrickHandle brick, int32_t port, int32_t type, int32_t mode) {
    const auto command = DirectCommandWriter<4>(kSetInputMode).u8(port).u8(type).u8(mode).telegram();
    return linkdetail::sendForStatusByte(brick, command);
}

InputReading getInputValues(BrickHandle brick, int32_t port) {
    const auto command = DirectCommandWriter<2>(kGetInputValues).u8(port).telegram();
    Telegram<kGetInputValuesReplyBytes> reply = {};
    InputReading reading;
    const int32_t failure = exchange(brick, command, reply);
    // The other fields keep their defaults here, so `valid` stays false.
    if (failure != 0) {
        reading.status = failure;
        return reading;
    }
    reading.status = reply[1];
    // The reader starts behind the status byte, at the port, and each call moves it on, so these
    // lines must keep the reply's order. They take 11 bytes; the last two of the 15 stay unread.
    DirectReplyReader fields(reply);
    fields.skip(1);  // the port
    reading.valid = fields.u8() != 0;
    fields.skip(1);  // whether the value is calibrated: not used here
    reading.type = fields.u8();
    reading.mode = fields.u8();
    reading.raw = fields.u16();
    reading.normalized = fields.u16();
    reading.scaled = fields.s16();
    return reading;
}

LowSpeedData readI2cRegisters(BrickHandle brick, int32_t port, uint8_t address, uint8_t firstRegister,
                              int32_t count) {
    if (count < 1 || count > kLowSpeedBufferBytes) return {-1, {}};
    const auto write = DirectCommandWriter<kLsWriteBytes>(kLsWrite)
                           .u8(port)
                           .u8(kI2cRequestBytes)
                           .u8(count)
                           .u8(address)
                           .u8(firstRegister)
                           .telegram();
    // One deadline covers both waits: if LS WRITE is refused for 30 ms, about 220 ms remain for
    // the bytes to arrive.
    const auto deadline = std::chrono::steady_clock::now() + kLowSpeedWaitLimit;
    for (;;) {
        const int32_t status = linkdetail::sendForStatusByte(brick, write);
        if (status == 0) break;
        // Only not-ready is tried again; a negative failure or another status byte ends the read
        // at once. The clock is checked after the answer, so the command goes out at least once.
        if (status != kLowSpeedNotReady || std::chrono::steady_clock::now() >= deadline) return {status, {}};
        std::this_thread::sleep_for(kLowSpeedPollPause);
    }

    for (;;) {
        int32_t ready = 0;
        const int32_t status = lowSpeedStatus(brick, port, &ready);
        // Status 0 alone is not enough: with 8 bytes asked for and 5 ready, the loop keeps
        // polling.
        if (status == 0 && ready >= count) break;
        if (status != 0 && status != kLowSpeedPending) return {status, {}};
        // Pending is given even if the last status was 0 with too few bytes ready, so a timeout
        // does not look like success.
        if (std::chrono::steady_clock::now() >= deadline) return {kLowSpeedPending, {}};
        std::this_thread::sleep_for(kLowSpeedPollPause);
    }

    const auto read = DirectCommandWriter<2>(kLsRead).u8(port).telegram();
    Telegram<kLsReadReplyBytes> reply = {};
    if (const int32_t failure = exchange(brick, read, reply); failure != 0) return {failure, {}};
    if (reply[1] != 0) return {reply[1], {}};
    DirectReplyReader fields(reply);
    // Capping at `count`, at most 16, keeps the copy inside the 19-byte reply, whose data starts
    // at index 3. A smaller number from the brick gives fewer bytes with status 0. u8() must run
    // before here(), as it moves the reader onto the data.
    const int32_t delivered = std::min<int32_t>(fields.u8(), count);
    return {0, std::vector<uint8_t>(fields.here(), fields.here() + delivered)};
}
