// SPDX-License-Identifier: GPL-3.0-or-later
// The status bytes of system-command replies (the brick's loader), and of direct-command replies.
#pragma once

#include <cstdint>

namespace nxtsim::status {

// Names the one-byte results a reply carries, with success shared by both command families. The
// error values of the two do not overlap: system commands use 0x81 to 0x94, and direct commands
// lie below or above that range. They are protocol values, so changing one changes what the peer
// reads.
inline constexpr uint8_t kSuccess = 0x00;

// System commands.
inline constexpr uint8_t kNoMoreHandles = 0x81;
inline constexpr uint8_t kNoSpace = 0x82;
inline constexpr uint8_t kNoMoreFiles = 0x83;
inline constexpr uint8_t kEndOfFileExpected = 0x84;
inline constexpr uint8_t kEndOfFile = 0x85;
// 0x86 has no constant here, so the values do not simply count up from the line before.
inline constexpr uint8_t kFileNotFound = 0x87;
inline constexpr uint8_t kHandleAlreadyClosed = 0x88;
// Differs from kNoSpace as in FlashSectors: enough sectors are free, but not in one run.
inline constexpr uint8_t kNoLinearSpace = 0x89;
inline constexpr uint8_t kUndefinedError = 0x8A;
inline constexpr uint8_t kFileIsBusy = 0x8B;
inline constexpr uint8_t kNoWriteBuffers = 0x8C;
inline constexpr uint8_t kAppendNotPossible = 0x8D;
inline constexpr uint8_t kFileIsFull = 0x8E;
inline constexpr uint8_t kFileExists = 0x8F;
inline constexpr uint8_t kModuleNotFound = 0x90;
inline constexpr uint8_t kOutOfBoundary = 0x91;
inline constexpr uint8_t kIllegalFileName = 0x92;
inline constexpr uint8_t kIllegalHandle = 0x93;
inline constexpr uint8_t kBluetoothBusy = 0x94;

// Direct commands.
inline constexpr uint8_t kPendingTransaction = 0x20;
inline constexpr uint8_t kMailboxEmpty = 0x40;
inline constexpr uint8_t kUnknownOpcode = 0xBE;
inline constexpr uint8_t kOutOfRange = 0xC0;
inline constexpr uint8_t kChannelNotConfigured = 0xE0;
inline constexpr uint8_t kNoActiveProgram = 0xEC;
inline constexpr uint8_t kIllegalSize = 0xED;
inline constexpr uint8_t kIllegalMailbox = 0xEE;

}  // namespace nxtsim::status
