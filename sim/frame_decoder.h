// SPDX-License-Identifier: GPL-3.0-or-later
// Reassembles length-prefixed frames (2-byte little-endian length, then that many bytes) from a
// byte stream that may split a frame across reads or bring several in one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nxtsim {

class FrameDecoder {
public:
    void append(std::span<const uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

    // The next complete frame's body, or nothing until more bytes arrive.
    std::optional<std::vector<uint8_t>> next() {
        if (buffer_.size() - consumed_ < 2) return compact();
        const size_t length = buffer_[consumed_] | (buffer_[consumed_ + 1] << 8);
        if (buffer_.size() - consumed_ - 2 < length) return compact();
        auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_ + 2);
        std::vector<uint8_t> frame(begin, begin + static_cast<std::ptrdiff_t>(length));
        consumed_ += 2 + length;
        return frame;
    }

    size_t pendingBytes() const { return buffer_.size() - consumed_; }

private:
    std::nullopt_t compact() {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
        return std::nullopt;
    }

    std::vector<uint8_t> buffer_;
    size_t consumed_ = 0;
};

inline std::vector<uint8_t> lengthPrefixed(std::span<const uint8_t> body) {
    std::vector<uint8_t> frame{static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

}  // namespace nxtsim
