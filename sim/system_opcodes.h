// SPDX-License-Identifier: GPL-3.0-or-later
// The system commands' opcodes and the test for one, named once for the simulated brick's
// handlers, its link timing, its extended mode and its server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nxtsim {

enum SystemOpcode : uint8_t {
    kOpenRead = 0x80,
    kOpenWrite = 0x81,
    kRead = 0x82,
    kWrite = 0x83,
    kClose = 0x84,
    kDelete = 0x85,
    kFindFirst = 0x86,
    kFindNext = 0x87,
    kGetFirmwareVersion = 0x88,
    kOpenWriteLinear = 0x89,
    kOpenWriteData = 0x8B,
    kOpenAppendData = 0x8C,
    kRequestFirstModule = 0x90,
    kRequestNextModule = 0x91,
    kCloseModuleHandle = 0x92,
    kReadIoMap = 0x94,
    kWriteIoMap = 0x95,
    kBoot = 0x97,
    kSetBrickName = 0x98,
    kGetBtAddress = 0x9A,
    kGetDeviceInfo = 0x9B,
    kDeleteUserFlash = 0xA0,
    kPollCommandLength = 0xA1,
    kPollCommand = 0xA2,
    kBluetoothFactoryReset = 0xA4,
};

// A WRITE's head before its data: type, opcode, handle.
inline constexpr size_t kWriteHeadBytes = 3;

// A system command with `opcode`, with or without a reply asked for (the type's top bit).
inline bool isSystemCommand(std::span<const uint8_t> telegram, uint8_t opcode) {
    constexpr uint8_t kSystemCommandType = 0x01;
    constexpr uint8_t kNoReplyBit = 0x80;
    return telegram.size() >= 2 && (telegram[0] & static_cast<uint8_t>(~kNoReplyBit)) == kSystemCommandType &&
           telegram[1] == opcode;
}

}  // namespace nxtsim
