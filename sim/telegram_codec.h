// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian field access for the simulated brick: a reader over a received telegram that
// yields zeros past its end (a short telegram then reads as a zero-padded one, which is how the
// firmware's fixed-size receive buffer behaves for fields the sender left out), and a reply of
// fixed length, zero-filled, with typed setters at absolute byte positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nxtsim {

class TelegramReader {
public:
    explicit TelegramReader(std::span<const uint8_t> telegram) : telegram_(telegram) {}

    uint8_t u8(size_t at) const { return at < telegram_.size() ? telegram_[at] : 0; }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(u16(at)) | (static_cast<uint32_t>(u16(at + 2)) << 16);
    }
    // The characters of an ASCIIZ field up to its NUL; all fieldLength bytes when there is none,
    // so a name that fills the field reads as one character too long.
    std::string asciiz(size_t at, size_t fieldLength) const {
        std::string text;
        for (size_t i = 0; i < fieldLength; ++i) {
            uint8_t c = u8(at + i);
            if (c == 0) break;
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    std::vector<uint8_t> bytes(size_t at, size_t count) const {
        std::vector<uint8_t> out(count);
        for (size_t i = 0; i < count; ++i) out[i] = u8(at + i);
        return out;
    }
    size_t size() const { return telegram_.size(); }

private:
    std::span<const uint8_t> telegram_;
};

class Reply {
public:
    static constexpr uint8_t kReplyType = 0x02;

    Reply(uint8_t opcode, size_t totalLength, uint8_t status = 0)
        : bytes_(totalLength < 3 ? 3 : totalLength, 0) {
        bytes_[0] = kReplyType;
        bytes_[1] = opcode;
        bytes_[2] = status;
    }

    void setStatus(uint8_t status) { bytes_[2] = status; }
    uint8_t status() const { return bytes_[2]; }
    void u8(size_t at, uint8_t value) { bytes_.at(at) = value; }
    void u16(size_t at, uint16_t value) {
        u8(at, static_cast<uint8_t>(value));
        u8(at + 1, static_cast<uint8_t>(value >> 8));
    }
    void u32(size_t at, uint32_t value) {
        u16(at, static_cast<uint16_t>(value));
        u16(at + 2, static_cast<uint16_t>(value >> 16));
    }
    // Copies at most fieldLength bytes; the rest of the field stays NUL.
    void text(size_t at, const std::string& value, size_t fieldLength) {
        for (size_t i = 0; i < fieldLength && i < value.size(); ++i)
            u8(at + i, static_cast<uint8_t>(value[i]));
    }
    void bytes(size_t at, std::span<const uint8_t> data) {
        for (size_t i = 0; i < data.size(); ++i) u8(at + i, data[i]);
    }

    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace nxtsim
