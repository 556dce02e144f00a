// SPDX-License-Identifier: GPL-3.0-or-later
// The telegram codec: building a telegram field by field and reading a reply field by field,
// little-endian throughout, with every read checked against the end of the bytes received.
// Pure code: no I/O, no driver state. Framing (length prefix, USB packets) lives in the transports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nxtdriver {

// Telegram type bytes (byte 0).
inline constexpr uint8_t kDirectCommand = 0x00;
inline constexpr uint8_t kSystemCommand = 0x01;
inline constexpr uint8_t kReplyTelegram = 0x02;
inline constexpr uint8_t kNoReplyFlag = 0x80;

// The largest telegram either way on every link, without the Bluetooth length prefix.
inline constexpr size_t kMaxTelegramBytes = 64;
// Brick file names: 19 bytes and a NUL in a 20-byte field.
inline constexpr size_t kFileNameFieldBytes = 20;
inline constexpr size_t kMaxFileNameBytes = kFileNameFieldBytes - 1;

class TelegramWriter {
public:
    TelegramWriter(uint8_t type, uint8_t opcode);

    TelegramWriter& putU8(uint8_t value);
    TelegramWriter& putU16(uint16_t value);
    TelegramWriter& putU32(uint32_t value);
    TelegramWriter& putBytes(std::span<const uint8_t> bytes);
    // The text, then NULs up to fieldBytes. The caller keeps text shorter than the field.
    TelegramWriter& putNameField(std::string_view text, size_t fieldBytes = kFileNameFieldBytes);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads from a received reply. A read past the end yields 0 (or an empty string) and marks the
// reader as overrun, so a caller checks ok() once after reading a whole layout.
class TelegramReader {
public:
    explicit TelegramReader(std::span<const uint8_t> bytes, size_t offset = 0);

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    // Copies count bytes into out; on overrun out is zero-filled.
    void getBytes(std::span<uint8_t> out);
    // A name field of fieldBytes, taken up to its first NUL (or the whole field without one).
    std::string_view getNameField(size_t fieldBytes = kFileNameFieldBytes);
    // The next count bytes as a view into the reply (empty on overrun).
    std::span<const uint8_t> getView(size_t count);

    bool ok() const { return !overrun_; }
    size_t remaining() const { return overrun_ ? 0 : bytes_.size() - offset_; }

private:
    bool take(size_t count);

    std::span<const uint8_t> bytes_;
    size_t offset_;
    bool overrun_ = false;
};

// Checks the common head of a reply (type 02, the echoed opcode, at least the status byte) and
// returns 0, or NXT_ERR_SHORT_REPLY / NXT_ERR_MALFORMED_REPLY / NXT_ERR_OPCODE_MISMATCH.
int32_t checkReplyHead(std::span<const uint8_t> reply, uint8_t opcode);

}  // namespace nxtdriver
