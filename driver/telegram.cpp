// SPDX-License-Identifier: GPL-3.0-or-later
// The telegram codec's field writers and bounds-checked readers.
#include "telegram.h"

#include <algorithm>

#include "nxt_driver.h"

namespace nxtdriver {

// Appends fields to a growing byte vector on the writing side and walks a borrowed byte span on
// the reading side. The put methods return the writer, so a telegram can be built in one chain.
// Each get method asks take() whether its bytes are there before it touches them and then advances
// the offset; after the first failure the reader stays failed. The 64-byte reservation only saves
// reallocations and is no limit.
TelegramWriter::TelegramWriter(uint8_t type, uint8_t opcode) {
    bytes_.reserve(kMaxTelegramBytes);
    bytes_.push_back(type);
    bytes_.push_back(opcode);
}

TelegramWriter& TelegramWriter::putU8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

// Low byte first: 0x1234 is stored as 34 12.
TelegramWriter& TelegramWriter::putU16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
}

TelegramWriter& TelegramWriter::putU32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
}

TelegramWriter& TelegramWriter::putBytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

TelegramWriter& TelegramWriter::putNameField(std::string_view text, size_t fieldBytes) {
    // Text longer than the field is cut, and text that fills it exactly leaves no room for a NUL.
    const size_t used = std::min(text.size(), fieldBytes);
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(used));
    bytes_.insert(bytes_.end(), fieldBytes - used, 0);
    return *this;
}

TelegramReader::TelegramReader(std::span<const uint8_t> bytes, size_t offset)
    : bytes_(bytes), offset_(offset) {
    // An offset past the end fails at once, so the subtraction in take() never wraps below zero.
    if (offset_ > bytes_.size()) overrun_ = true;
}

bool TelegramReader::take(size_t count) {
    // Comparing with the bytes left, not adding count to the offset, avoids overflow for a huge
    // count.
    if (overrun_ || bytes_.size() - offset_ < count) {
        overrun_ = true;
        return false;
    }
    return true;
}

uint8_t TelegramReader::getU8() {
    if (!take(1)) return 0;
    return bytes_[offset_++];
}

uint16_t TelegramReader::getU16() {
    if (!take(2)) return 0;
    const uint16_t value = static_cast<uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return value;
}

uint32_t TelegramReader::getU32() {
    if (!take(4)) return 0;
    uint32_t value = 0;
    // Going from the highest byte down rebuilds the value: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[offset_ + static_cast<size_t>(i)];
    offset_ += 4;
    return value;
}

void TelegramReader::getBytes(std::span<uint8_t> out) {
    if (!take(out.size())) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), out.size(), out.begin());
    offset_ += out.size();
}

std::string_view TelegramReader::getNameField(size_t fieldBytes) {
    if (!take(fieldBytes)) return {};
    const char* start = reinterpret_cast<const char*>(bytes_.data() + offset_);
    // The offset moves past the whole field, not just the text, so the next field is found after
    // the padding.
    offset_ += fieldBytes;
    const size_t length = static_cast<size_t>(std::find(start, start + fieldBytes, '\0') - start);
    return std::string_view(start, length);
}

std::span<const uint8_t> TelegramReader::getView(size_t count) {
    if (!take(count)) return {};
    const std::span<const uint8_t> view = bytes_.subspan(offset_, count);
    offset_ += count;
    return view;
}

int32_t checkReplyHead(std::span<const uint8_t> reply, uint8_t opcode) {
    if (reply.empty()) return NXT_ERR_SHORT_REPLY;
    // The type is judged before the length, so a lone wrong byte is malformed, while a lone 02 is
    // short.
    if (reply[0] != kReplyTelegram) return NXT_ERR_MALFORMED_REPLY;
    if (reply.size() < 2) return NXT_ERR_SHORT_REPLY;
    if (reply[1] != opcode) return NXT_ERR_OPCODE_MISMATCH;
    if (reply.size() < 3) return NXT_ERR_SHORT_REPLY;
    return NXT_OK;
}

}  // namespace nxtdriver
