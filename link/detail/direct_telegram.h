// SPDX-License-Identifier: GPL-3.0-or-later
// Direct-command telegrams written and their replies read field by field, in the order of their
// layout (docs/nxt-protocol-notes.md), the way the driver writes and reads its system commands:
// the writer starts at the opcode and puts each field after the last, little-endian, leaving
// whatever the layout has after the last field zero; the reader starts after the reply's opcode
// echo and status byte. The driver adds the telegram's type byte itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace linkdetail {

template <size_t N>
using Telegram = std::array<uint8_t, N>;

inline uint8_t low8(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

template <size_t N>
class DirectCommandWriter {
public:
    explicit DirectCommandWriter(uint8_t opcode) { put(opcode); }

    // The low 8 bits.
    DirectCommandWriter& u8(int32_t value) { return put(low8(value)); }
    // The low 16 bits, low byte first.
    DirectCommandWriter& u16(int32_t value) { return put(low8(value)).put(low8(value >> 8)); }
    DirectCommandWriter& u32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) put(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    // A name field of `fieldBytes`: the name's bytes, then zeros (the caller has checked that
    // the name leaves room for at least one).
    DirectCommandWriter& nameField(const std::string& name, size_t fieldBytes) {
        for (size_t i = 0; i < fieldBytes; ++i) put(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
        return *this;
    }

    const Telegram<N>& telegram() const { return bytes_; }

private:
    // A field past the layout's end is a writer used with the wrong length: it is dropped rather
    // than written over memory, and the telegram tests show the fault.
    DirectCommandWriter& put(uint8_t byte) {
        if (next_ < N) bytes_[next_] = byte;
        ++next_;
        return *this;
    }

    Telegram<N> bytes_ = {};
    size_t next_ = 0;
};

// Reads a whole direct-command reply (the exchange has checked its length) from its first field.
template <size_t N>
class DirectReplyReader {
public:
    explicit DirectReplyReader(const Telegram<N>& reply) : reply_(reply) {}

    uint8_t u8() { return reply_[next_++]; }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    uint16_t u16() {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(u8()) << shift;
        return value;
    }
    void skip(size_t bytes) { next_ += bytes; }
    // Where the next field starts, for a field the caller copies out whole.
    const uint8_t* here() const { return reply_.data() + next_; }
    size_t left() const { return N - next_; }

private:
    const Telegram<N>& reply_;
    size_t next_ = 2;  // after the opcode echo and the status byte
};

}  // namespace linkdetail
