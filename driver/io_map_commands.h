// SPDX-License-Identifier: GPL-3.0-or-later
// Encoders and decoders of the system commands that reach a firmware module's IO map (READ IO
// MAP) and the brick's name (SET BRICK NAME), in the manner of system_commands.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nxtdriver::syscmd {

inline constexpr uint8_t kReadIoMap = 0x94;
inline constexpr uint8_t kSetBrickName = 0x98;

// A READ IO MAP reply (9 + n bytes) stays within one 64-byte telegram; over Bluetooth the brick
// answers up to 119 bytes from its one 128-byte buffer (and caps a larger count there).
inline constexpr size_t kReadIoMapReplyHeadBytes = 9;
inline constexpr uint16_t kMaxIoMapReadChunkBytes = 55;
inline constexpr uint16_t kMaxBluetoothIoMapReadChunkBytes = 119;
// SET BRICK NAME carries 15 characters and a NUL in a 16-byte field.
inline constexpr size_t kBrickNameFieldBytes = 16;
inline constexpr size_t kMaxBrickNameBytes = kBrickNameFieldBytes - 1;

std::vector<uint8_t> encodeReadIoMap(uint32_t moduleId, uint16_t offset, uint16_t countBytes);
std::vector<uint8_t> encodeSetBrickName(std::string_view name);

// The reply must echo the module ID and the requested count and carry that much data; `out`
// gets exactly countBytes bytes.
int32_t decodeReadIoMap(std::span<const uint8_t> reply, uint32_t moduleId, uint16_t countBytes,
                        std::span<uint8_t> out);
int32_t decodeSetBrickName(std::span<const uint8_t> reply);

}  // namespace nxtdriver::syscmd
