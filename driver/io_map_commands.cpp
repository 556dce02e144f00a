// SPDX-License-Identifier: GPL-3.0-or-later
// The READ IO MAP and SET BRICK NAME layouts.
#include "io_map_commands.h"

#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"

namespace nxtdriver::syscmd {

// The count is not limited here: the caller keeps to the chunk limit of its link, e.g. 55 bytes
// over USB, as 9 + 55 fills a 64-byte telegram.
std::vector<uint8_t> encodeReadIoMap(uint32_t moduleId, uint16_t offset, uint16_t countBytes) {
    return TelegramWriter(kSystemCommand, kReadIoMap)
        .putU32(moduleId)
        .putU16(offset)
        .putU16(countBytes)
        .bytes();
}

std::vector<uint8_t> encodeSetBrickName(std::string_view name) {
    // Name length is not checked here; more than 15 bytes would leave no room for the NUL.
    return TelegramWriter(kSystemCommand, kSetBrickName).putNameField(name, kBrickNameFieldBytes).bytes();
}

int32_t decodeReadIoMap(std::span<const uint8_t> reply, uint32_t moduleId, uint16_t countBytes,
                        std::span<uint8_t> out) {
    if (int32_t status = checkSystemReply(reply, kReadIoMap); status != NXT_OK) return status;
    // Must precede first(countBytes), which is undefined on a shorter span.
    if (out.size() < countBytes) return NXT_ERR_INVALID_ARGUMENT;
    // Module ID at 3..6, count at 7..8, data from 9.
    TelegramReader reader(reply, 3);
    const uint32_t echoedModuleId = reader.getU32();
    const uint16_t echoedCount = reader.getU16();
    reader.getBytes(out.first(countBytes));
    // Asked before the echoes are compared, so a truncated reply counts as short, not malformed.
    if (!reader.ok()) return NXT_ERR_SHORT_REPLY;
    if (echoedModuleId != moduleId || echoedCount != countBytes) return NXT_ERR_MALFORMED_REPLY;
    return NXT_OK;
}

int32_t decodeSetBrickName(std::span<const uint8_t> reply) { return checkSystemReply(reply, kSetBrickName); }

}  // namespace nxtdriver::syscmd
