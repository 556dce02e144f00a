// SPDX-License-Identifier: GPL-3.0-or-later
// Module objects' IO maps (READ IO MAP, in chunks that keep each reply in one telegram over USB
// and in the brick's one 128-byte buffer over Bluetooth) and
// renaming a brick (SET BRICK NAME, over Bluetooth followed by one more answered telegram).
#include <algorithm>
#include <cstring>

#include "driver_state.h"
#include "io_map_commands.h"
#include "nxt_driver.h"
#include "system_commands.h"

using namespace nxtdriver;

extern "C" {

uint32_t nFANTOM100_iModule_getIOMapSize(int32_t moduleHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto module = DriverState::instance().get<ModuleObject>(moduleHandle, HandleKind::Module, status.get());
    return module ? module->module.ioMapSizeBytes : 0;
}

uint32_t nFANTOM100_iModule_readIOMap(int32_t moduleHandle, uint32_t offset, uint32_t count, uint8_t* buffer,
                                      int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto module = DriverState::instance().get<ModuleObject>(moduleHandle, HandleKind::Module, status.get());
    if (!module) return 0;
    // The offset travels as 16 bits; the brick itself refuses what lies past the IO map's end.
    if (!buffer || offset > 0xFFFF || count > 0x10000 - offset)
        return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    BrickConnection& connection = *module->connection;
    const uint16_t limit = connection.linkKind() == LinkKind::Bluetooth
                               ? syscmd::kMaxBluetoothIoMapReadChunkBytes
                               : syscmd::kMaxIoMapReadChunkBytes;
    uint32_t doneBytes = 0;
    while (doneBytes < count) {
        const auto chunk = static_cast<uint16_t>(std::min<uint32_t>(count - doneBytes, limit));
        const auto chunkOffset = static_cast<uint16_t>(offset + doneBytes);
        const std::vector<uint8_t> telegram =
            syscmd::encodeReadIoMap(module->module.moduleId, chunkOffset, chunk);
        const std::span<uint8_t> out(buffer + doneBytes, chunk);
        int32_t result = NXT_OK;
        if (chunk <= syscmd::kMaxIoMapReadChunkBytes) {
            result =
                request(connection, telegram, syscmd::decodeReadIoMap, module->module.moduleId, chunk, out);
        } else {
            // Over a packet's size, though within the brick's one Bluetooth buffer.
            std::vector<uint8_t> reply;
            bool inStep = false;
            result =
                connection.exchangeLong(telegram, reply, syscmd::kReadIoMapReplyHeadBytes + chunk, &inStep);
            if (result == NXT_OK)
                result = syscmd::decodeReadIoMap(reply, module->module.moduleId, chunk, out);
        }
        if (status.set(result) != NXT_OK) return doneBytes;
        doneBytes += chunk;
    }
    return doneBytes;
}

void nFANTOM100_iNXT_setName(int32_t nxt, const char* newName, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    if (!newName) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    if (std::strlen(newName) > syscmd::kMaxBrickNameBytes) return (void)status.set(NXT_ERR_NAME_TOO_LONG);
    const std::shared_ptr<BrickConnection> connection = brick->connection();
    const int32_t renamed =
        request(*connection, syscmd::encodeSetBrickName(newName), syscmd::decodeSetBrickName);
    status.set(renamed);
    // The reply comes before the Bluetooth chip has the name, and a link closed right after it
    // has left a brick's Bluetooth stuck until it was switched off; one more answered telegram
    // first has always avoided that. Its own outcome changes nothing about the rename.
    const bool answered = renamed == NXT_OK || renamed <= NXT_ERR_BRICK_STATUS_BASE;
    if (answered && connection->linkKind() == LinkKind::Bluetooth) {
        syscmd::DeviceInfo info;
        request(*connection, syscmd::encodeGetDeviceInfo(), syscmd::decodeDeviceInfo, &info);
    }
}

}  // extern "C"
