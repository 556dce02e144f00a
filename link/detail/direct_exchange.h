// SPDX-License-Identifier: GPL-3.0-or-later
// The one exchange every direct command of the link makes: a zero-filled telegram handed to the
// driver with a reply requested, and the rule that decides whether it counts as done (the driver
// reports 0, and the reply has the whole length of the command's reply and echoes its opcode).
// Shared by the command, program and sensor sources.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "direct_telegram.h"
#include "link_connection.h"
#include "link_types.h"
#include "nxt_driver.h"

namespace linkdetail {

// GET INPUT VALUES, read by the sensor value of the window and by the sensor sources.
constexpr uint8_t kGetInputValues = 0x07;

// 0 when the driver reports 0 and the reply is whole and echoes the opcode, else the LinkStatus
// of the failure (a short reply or a mismatched echo with status 0 clamps to -1 as well). A brick
// sends every direct-command reply at its full length, zero-filled after an error, so a shorter
// one is cut off: the fields past its end were never received.
template <size_t CommandBytes, size_t ReplyBytes>
int32_t exchange(BrickHandle brick, const Telegram<CommandBytes>& command, Telegram<ReplyBytes>& reply) {
    int32_t status = 0;
    const uint32_t storedBytes = nFANTOM100_iNXT_sendDirectCommand(brick, 1, command.data(), CommandBytes,
                                                                   reply.data(), ReplyBytes, &status);
    if (status != 0 || storedBytes != ReplyBytes || reply[0] != command[0]) return clampStatus(status);
    return 0;
}

// The two-byte status reply of the commands that only act; its status byte is the result.
template <size_t CommandBytes>
int32_t sendForStatusByte(BrickHandle brick, const Telegram<CommandBytes>& command) {
    Telegram<2> reply = {};
    const int32_t failure = exchange(brick, command, reply);
    return failure != 0 ? failure : reply[1];
}

}  // namespace linkdetail
