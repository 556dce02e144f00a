// The READ IO MAP and SET BRICK NAME layouts.
#include "io_map_commands.h"

#include <algorithm>

#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"

namespace nxtdriver::syscmd {

namespace {

constexpr size_t kReadIoMapHeadBytes = 9;  // type, opcode, status, module ID, count

}  // namespace

std::vector<uint8_t> encodeReadIoMap(uint32_t moduleId, uint16_t offset, uint16_t countBytes) {
    return TelegramWriter(kSystemCommand, kReadIoMap).putU32(moduleId).putU16(offset).putU16(countBytes).bytes();
}

std::vector<uint8_t> encodeSetBrickName(std::string_view name) {
    return TelegramWriter(kSystemCommand, kSetBrickName).putNameField(name, kBrickNameFieldBytes).bytes();
}

int32_t decodeReadIoMap(std::span<const uint8_t> reply, uint32_t moduleId, uint16_t countBytes,
                        std::span<uint8_t> out) {
    const int32_t status = checkSystemReply(reply, kReadIoMap, kReadIoMapHeadBytes + countBytes);
    if (status != NXT_OK) return status;
    TelegramReader reader(reply, 3);
    if (reader.getU32() != moduleId || reader.getU16() != countBytes) return NXT_ERR_MALFORMED_REPLY;
    if (out.size() < countBytes) return NXT_ERR_INVALID_ARGUMENT;
    std::copy_n(reply.begin() + kReadIoMapHeadBytes, countBytes, out.begin());
    return NXT_OK;
}

int32_t decodeSetBrickName(std::span<const uint8_t> reply) {
    return checkSystemReply(reply, kSetBrickName, 3);
}

}  // namespace nxtdriver::syscmd
