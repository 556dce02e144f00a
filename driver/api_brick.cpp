// SPDX-License-Identifier: GPL-3.0-or-later
// Brick information (GET DEVICE INFO, GET FIRMWARE VERSION) and direct commands.
#include <algorithm>
#include <cstring>

#include "driver_state.h"
#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"

using namespace nxtdriver;

extern "C" {

// Serves three C calls, each by one exchange with the brick behind a handle. Each binds a
// StatusSlot to the caller's status pointer, looks the handle up and returns early if that yields
// nothing. The two information calls decode the reply into a local struct and hand out its fields
// only after NXT_OK, skipping null output pointers. The direct command sends the caller's own
// bytes and copies the reply back undecoded.
void nFANTOM100_iNXT_getDeviceInfo(int32_t nxt, char* name, uint8_t* btAddress, uint8_t* signalStrength,
                                   uint32_t* availableFlash, int32_t* statusOut) {
    StatusSlot status(statusOut);
    // Cleared before the lookup, so a failed call leaves an empty name instead of old bytes. The
    // buffer must hold NXT_NAME_BUFFER_SIZE bytes.
    if (name) std::memset(name, 0, NXT_NAME_BUFFER_SIZE);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    syscmd::DeviceInfo info;
    if (status.set(request(*brick->connection(), syscmd::encodeGetDeviceInfo(), syscmd::decodeDeviceInfo,
                           &info)) != NXT_OK) {
        return;
    }
    if (name) std::memcpy(name, info.name.data(), info.name.size());
    // The caller's buffer needs 8 bytes, although the address fills 6; the last two become zero.
    if (btAddress) {
        // Six address bytes; the seventh byte on the wire is not part of the address.
        std::memset(btAddress, 0, 8);
        std::memcpy(btAddress, info.btAddress.data(), 6);
    }
    if (signalStrength) std::memcpy(signalStrength, info.signalStrength.data(), 4);
    if (availableFlash) *availableFlash = info.freeFlashBytes;
}

void nFANTOM100_iNXT_getFirmwareVersion(int32_t nxt, uint8_t* protocolMajor, uint8_t* protocolMinor,
                                        uint8_t* firmwareMajor, uint8_t* firmwareMinor, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    syscmd::FirmwareVersion version;
    // On failure the four outputs keep whatever the caller had in them.
    if (status.set(request(*brick->connection(), syscmd::encodeGetFirmwareVersion(),
                           syscmd::decodeFirmwareVersion, &version)) != NXT_OK) {
        return;
    }
    if (protocolMajor) *protocolMajor = version.protocolMajor;
    if (protocolMinor) *protocolMinor = version.protocolMinor;
    if (firmwareMajor) *firmwareMajor = version.firmwareMajor;
    if (firmwareMinor) *firmwareMinor = version.firmwareMinor;
}

uint32_t nFANTOM100_iNXT_sendDirectCommand(int32_t nxt, uint8_t requireResponse, const uint8_t* command,
                                           uint32_t commandSize, uint8_t* response, uint32_t responseSize,
                                           int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return 0;
    // The type byte in front must still leave the telegram within 64 bytes.
    if (!command || commandSize == 0 || commandSize > kMaxTelegramBytes - 1 ||
        (requireResponse && responseSize > 0 && !response)) {
        return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    }
    // This flag has to agree with the branch below, which passes no place for a reply when none
    // was asked for.
    const uint8_t type = requireResponse ? kDirectCommand : (kDirectCommand | kNoReplyFlag);
    std::vector<uint8_t> telegram;
    telegram.reserve(commandSize + 1);
    telegram.push_back(type);
    telegram.insert(telegram.end(), command, command + commandSize);
    if (!requireResponse) {
        status.set(brick->connection()->exchange(telegram, nullptr));
        return 0;
    }
    // Stays 0 unless the decoder below runs, so an exchange that fails before it reports no stored
    // bytes.
    size_t stored = 0;
    status.set(request(*brick->connection(), telegram, [&](std::span<const uint8_t> reply) -> int32_t {
        // The exchange has checked the reply's head against the command.
        const size_t replyBytes = reply.size() - 1;  // without the type byte
        // Copies only what fits. With responseSize 2 and a reply of 5 bytes, replyBytes is 4, two
        // bytes are copied, the decoder gives NXT_ERR_REPLY_TOO_LARGE, and the function still
        // returns 2.
        stored = std::min<size_t>(replyBytes, responseSize);
        std::copy_n(reply.begin() + 1, stored, response);
        return replyBytes > responseSize ? NXT_ERR_REPLY_TOO_LARGE : NXT_OK;
    }));
    return static_cast<uint32_t>(stored);
}

}  // extern "C"
