// SPDX-License-Identifier: GPL-3.0-or-later
// The Bluetooth side of firmware 1.29 for telegrams longer than one of its two 128-byte receive
// buffers ("extended mode"), with its faults: a READ asking more than 122 bytes gets one long
// reply whose length prefix counts the bytes asked for (so a READ past the end of the file
// announces bytes that never come, and 65530 or more wraps the 16-bit prefix and gives wrong
// content), and a WRITE telegram of exactly 256 bytes loses its file while its bytes from the
// second buffer on are carried out as a telegram of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "system_opcodes.h"

namespace nxtsim::extended {

inline constexpr size_t kReceiveBufferBytes = 128;
inline constexpr size_t kGarblingWriteBytes = 2 * kReceiveBufferBytes;
inline constexpr uint16_t kLongestOrdinaryReadBytes = 122;

// A WRITE of exactly two buffers: the brick loses the file and takes the second buffer alone.
inline bool garblesWrite(std::span<const uint8_t> telegram) {
    return telegram.size() == kGarblingWriteBytes && isSystemCommand(telegram, kWrite);
}

// The frame that goes out for the reply to `request`: an ordinary one (the 2-byte length and the
// reply), or for a long READ a prefix of 6 + the count asked, followed by no more bytes than that.
inline std::vector<uint8_t> replyFrame(std::span<const uint8_t> request, std::span<const uint8_t> reply) {
    size_t announced = reply.size();
    if (isSystemCommand(request, kRead) && request.size() >= 5) {
        const size_t asked = static_cast<size_t>(request[3] | (request[4] << 8));
        if (asked > kLongestOrdinaryReadBytes) announced = (6 + asked) & 0xFFFF;
    }
    std::vector<uint8_t> frame{static_cast<uint8_t>(announced), static_cast<uint8_t>(announced >> 8)};
    frame.insert(frame.end(), reply.begin(),
                 reply.begin() + static_cast<std::ptrdiff_t>(std::min(announced, reply.size())));
    return frame;
}

}  // namespace nxtsim::extended
