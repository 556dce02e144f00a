// SPDX-License-Identifier: GPL-3.0-or-later
// Encoders and decoders for the system commands the driver sends: file access, file and module
// searches, firmware version and device info. Each encoder returns the whole telegram (type byte
// first); each decoder checks a reply's head, its brick status and its length against the
// command's layout, and fills its result only from bytes that were received.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nxtdriver::syscmd {

enum Opcode : uint8_t {
    kOpenRead = 0x80,
    kOpenWrite = 0x81,
    kRead = 0x82,
    kWrite = 0x83,
    kClose = 0x84,
    kDelete = 0x85,
    kFindFirst = 0x86,
    kFindNext = 0x87,
    kGetFirmwareVersion = 0x88,
    kRequestFirstModule = 0x90,
    kRequestNextModule = 0x91,
    kCloseModuleHandle = 0x92,
    kGetDeviceInfo = 0x9B,
};

// The largest chunks that keep a WRITE request (3 + n) and a READ reply (6 + n) in 64 bytes.
inline constexpr uint16_t kMaxWriteChunkBytes = 61;
inline constexpr uint16_t kMaxReadChunkBytes = 58;
// Over Bluetooth a brick answers a READ of up to 122 bytes in an ordinary reply (it fills its
// 128-byte buffer), and a longer one in one long reply; asking 65530 or more gives wrong content.
inline constexpr uint16_t kMaxOrdinaryBluetoothReadBytes = 122;
inline constexpr uint16_t kMaxLongReadBytes = 65529;
inline constexpr size_t kReadReplyHeadBytes = 6;

// A brick's user flash: 477 sectors of 256 bytes. No brick file can be larger; a reported size
// beyond it is a brick answering wrongly, and would have a reader wait and allocate for nothing.
inline constexpr uint32_t kFlashBytes = 122112;

std::vector<uint8_t> encodeOpenRead(std::string_view name);
std::vector<uint8_t> encodeOpenWrite(std::string_view name, uint32_t sizeBytes);
std::vector<uint8_t> encodeRead(uint8_t handle, uint16_t countBytes);
// Without replyWanted the telegram carries the no-reply bit (type 81): the brick sends nothing.
std::vector<uint8_t> encodeWrite(uint8_t handle, std::span<const uint8_t> data, bool replyWanted = true);
std::vector<uint8_t> encodeClose(uint8_t handle);
// CLOSE with the no-reply bit: for a handle whose CLOSE can only succeed and tells nothing (a
// search's), so that it costs no wait for a reply.
std::vector<uint8_t> encodeCloseWithoutReply(uint8_t handle);
std::vector<uint8_t> encodeDelete(std::string_view name);
std::vector<uint8_t> encodeFindFirst(std::string_view pattern);
std::vector<uint8_t> encodeFindNext(uint8_t handle);
std::vector<uint8_t> encodeGetFirmwareVersion();
std::vector<uint8_t> encodeRequestFirstModule(std::string_view pattern);
std::vector<uint8_t> encodeRequestNextModule(uint8_t handle);
std::vector<uint8_t> encodeCloseModuleHandle(uint8_t handle);
std::vector<uint8_t> encodeGetDeviceInfo();

// The brick status byte as a driver status: 0 stays 0, B becomes NXT_ERR_BRICK_STATUS_BASE - B.
int32_t statusFromBrickByte(uint8_t brickStatus);

// Reply head, then brick status: returns the first failure found. A reply with a brick error is
// judged by its status alone, since bricks zero-fill error replies only by habit; the length of
// a successful reply is checked by its decoder, field by field.
int32_t checkSystemReply(std::span<const uint8_t> reply, uint8_t opcode);

struct HandleReply {
    uint8_t handle = 0;
};
struct OpenReadReply {
    uint8_t handle = 0;
    uint32_t sizeBytes = 0;
};
struct ReadReply {
    uint8_t handle = 0;
    uint16_t countBytes = 0;
    std::span<const uint8_t> data;  // points into the reply, exactly countBytes long
};
struct WriteReply {
    uint8_t handle = 0;
    uint16_t countWrittenBytes = 0;
};
struct FindReply {
    uint8_t handle = 0;
    std::string name;
    uint32_t sizeBytes = 0;
};
struct ModuleReply {
    uint8_t handle = 0;
    std::string name;
    uint32_t moduleId = 0;
    uint32_t moduleSizeBytes = 0;
    uint16_t ioMapSizeBytes = 0;
};
struct FirmwareVersion {
    uint8_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
};
struct DeviceInfo {
    std::string name;                    // up to 15 bytes
    std::array<uint8_t, 7> btAddress{};  // MSB first, as on the wire
    std::array<uint8_t, 4> signalStrength{};
    uint32_t freeFlashBytes = 0;
};

int32_t decodeOpenRead(std::span<const uint8_t> reply, OpenReadReply* out);
int32_t decodeOpenWrite(std::span<const uint8_t> reply, HandleReply* out);
// requestedBytes: the count the READ asked for; the reply must echo it and carry that much data.
int32_t decodeRead(std::span<const uint8_t> reply, uint16_t requestedBytes, ReadReply* out);
// Fills out also for status 84 (written past the declared size), whose count is the truncated one.
int32_t decodeWrite(std::span<const uint8_t> reply, WriteReply* out);
int32_t decodeClose(std::span<const uint8_t> reply, HandleReply* out);
int32_t decodeDelete(std::span<const uint8_t> reply);
// FIND FIRST and FIND NEXT share one layout.
int32_t decodeFind(std::span<const uint8_t> reply, uint8_t opcode, FindReply* out);
// REQUEST FIRST and NEXT MODULE share one layout.
int32_t decodeModule(std::span<const uint8_t> reply, uint8_t opcode, ModuleReply* out);
int32_t decodeCloseModuleHandle(std::span<const uint8_t> reply);
int32_t decodeFirmwareVersion(std::span<const uint8_t> reply, FirmwareVersion* out);
int32_t decodeDeviceInfo(std::span<const uint8_t> reply, DeviceInfo* out);

}  // namespace nxtdriver::syscmd
