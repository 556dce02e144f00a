// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's answer to system commands (type 01/81): files, firmware version, device info,
// module search and IO maps, brick name, Bluetooth address, flash erase and the USB-only
// commands. Reply lengths are fixed per opcode; error replies keep that length, zero-filled,
// with the handle echoed where the request named one.
#include <algorithm>

#include "brick_state.h"
#include "display_picture.h"
#include "loader_status.h"
#include "system_opcodes.h"
#include "telegram_codec.h"

namespace nxtsim::detail {

namespace {

constexpr size_t kNameField = 20;
constexpr size_t kUsbTelegramBytes = 64;
constexpr size_t kBluetoothBufferBytes = 128;
constexpr size_t kMaxFramedBytes = 0xFFFF;  // the 2-byte length prefix
// The most a READ reply carries over Bluetooth without extended mode: one 128-byte buffer.
constexpr size_t kLongestOrdinaryReadBytes = 122;

bool overUsb(const BrickState& state) { return state.config.attachment == Attachment::Usb; }

// The most data bytes one reply can carry after a header of headerBytes.
size_t replyDataCap(const BrickState& state, size_t headerBytes) {
    // For the 6-byte READ header this gives 64 - 6 = 58 over USB and 65535 - 6 = 65529 otherwise.
    // The subtraction is unsigned, so headerBytes must not exceed 64.
    return (overUsb(state) ? kUsbTelegramBytes : kMaxFramedBytes) - headerBytes;
}

// Shared by the three open-write opcodes, which differ only in kind. The name comes from bytes 2
// to 21 and the file size from bytes 22 to 25.
std::vector<uint8_t> openWrite(BrickState& state, const TelegramReader& in, uint8_t op,
                               FileStore::WriteKind kind) {
    Reply reply(op, 4);
    uint8_t handle = 0;
    reply.setStatus(state.files.openWrite(in.asciiz(2, kNameField), in.u32(22), kind, &handle));
    // Set only after the store call, which fills in the handle through its pointer.
    reply.u8(3, handle);
    return reply.take();
}

// Picks one of two reply shapes. With no configured cap, a request for more than 122 bytes that
// did not come over USB gets a reply as long as the data found; any other request gets a length
// fixed beforehand from the count and the limit.
std::vector<uint8_t> read(BrickState& state, const TelegramReader& in) {
    const uint8_t handle = in.u8(2);
    const uint16_t requested = in.u16(3);
    const uint16_t cap = state.config.bluetoothReadCapBytes;
    if (!overUsb(state) && cap == 0 && requested > kLongestOrdinaryReadBytes) {
        // Extended mode streams the file's bytes and stops at its end, leaving the rest of the
        // length it announced unsent (the link frames it from the count, see extended_mode.h).
        std::vector<uint8_t> data;
        size_t available = 0;
        const uint8_t result = state.files.read(handle, requested, &data, &available);
        // The length follows what was available while bytes 4 and 5 carry the count asked: a
        // request for 1000 bytes with 300 available gives a 306-byte reply that announces 1000.
        Reply reply(kRead, 6 + available, result);
        reply.u8(3, handle);
        reply.u16(4, requested);
        reply.bytes(6, std::span(data).first(available));
        return reply.take();
    }
    // Over USB the firmware reads no more than fits one packet but still echoes the count asked.
    const size_t limit =
        overUsb(state) ? replyDataCap(state, 6) : (cap != 0 ? cap : kLongestOrdinaryReadBytes);
    // A USB request for 100 bytes delivers 58, which makes a full 64-byte reply whose count field
    // still says 100. The minimum never exceeds requested, so the cast loses nothing.
    const auto delivered = static_cast<uint16_t>(std::min<size_t>(requested, limit));
    std::vector<uint8_t> data;
    // The length is settled from delivered, not from what the store returns, so a shorter result
    // leaves the tail zero-filled.
    Reply reply(kRead, 6 + delivered, state.files.read(handle, delivered, &data));
    reply.u8(3, handle);
    reply.u16(4, requested);
    reply.bytes(6, data);
    return reply.take();
}

// Takes the raw telegram beside the reader because the request has no data length: everything from
// byte 3 on is file data. A telegram of three bytes or fewer writes an empty span.
std::vector<uint8_t> write(BrickState& state, const TelegramReader& in, std::span<const uint8_t> telegram) {
    const uint8_t handle = in.u8(2);
    uint16_t written = 0;
    Reply reply(
        kWrite, 6,
        state.files.write(handle, telegram.size() > 3 ? telegram.subspan(3) : std::span<const uint8_t>{},
                          &written));
    reply.u8(3, handle);
    // The count comes from the store, not from the telegram's size, so a write it cuts short can
    // be told from a full one.
    reply.u16(4, written);
    return reply.take();
}

// Common layout of both find replies: 4 header bytes, 20 of name and 4 of size make 28. A name
// that fills its field goes out without a NUL.
std::vector<uint8_t> findReply(uint8_t op, uint8_t status, uint8_t handle, const std::string& name,
                               uint32_t sizeBytes) {
    Reply reply(op, 28, status);
    reply.u8(3, handle);
    reply.text(4, name, kNameField);
    reply.u32(24, sizeBytes);
    return reply.take();
}

// A null module means the search found nothing; the reply then keeps its 34 bytes, with everything
// after the status zero.
std::vector<uint8_t> moduleReply(uint8_t op, const FirmwareModule* module) {
    Reply reply(op, 34, module ? status::kSuccess : status::kModuleNotFound);
    if (module) {
        reply.text(4, module->name, kNameField);
        reply.u32(24, module->moduleId);
        reply.u32(28, module->moduleSizeBytes);
        reply.u16(32, static_cast<uint16_t>(module->ioMap.size()));
    }
    return reply.take();
}

// The firmware builds this reply in its link's own buffer, 64 bytes over USB and 128 over
// Bluetooth (extended mode serves only READ and WRITE): it carries at most 55 or 119 bytes of
// the map, and still echoes the count asked.
std::vector<uint8_t> readIoMap(BrickState& state, const TelegramReader& in) {
    const uint32_t moduleId = in.u32(2);
    const uint16_t offset = in.u16(6), requested = in.u16(8);
    const size_t bufferBytes = overUsb(state) ? kUsbTelegramBytes : kBluetoothBufferBytes;
    const auto delivered = static_cast<uint16_t>(std::min<size_t>(requested, bufferBytes - 9));
    Reply reply(kReadIoMap, 9 + delivered);
    reply.u32(3, moduleId);
    // The UI module keeps its battery fields up to date as the firmware does.
    state.modules.setUiBattery(state.batteryMillivolts, state.config.rechargeable);
    const FirmwareModule* module = state.modules.byId(moduleId);
    if (!module) {
        reply.setStatus(status::kModuleNotFound);
    } else if (size_t{offset} + requested > module->ioMap.size()) {
        reply.setStatus(status::kOutOfBoundary);
    } else {
        reply.u16(7, requested);
        reply.bytes(9, std::span(module->ioMap).subspan(offset, delivered));
    }
    return reply.take();
}

// The count in bytes 7 and 8 stays zero on both error paths, so a non-zero count means the map was
// changed.
std::vector<uint8_t> writeIoMap(BrickState& state, const TelegramReader& in) {
    const uint32_t moduleId = in.u32(2);
    const uint16_t offset = in.u16(6), count = in.u16(8);
    Reply reply(kWriteIoMap, 9);
    reply.u32(3, moduleId);
    FirmwareModule* module = state.modules.byId(moduleId);
    if (!module) {
        reply.setStatus(status::kModuleNotFound);
    } else if (size_t{offset} + count > module->ioMap.size()) {
        reply.setStatus(status::kOutOfBoundary);
    } else {
        // The reader yields zeros past the telegram's end, so data always holds count bytes and
        // the copy stays within the range checked above. The map never changes size here.
        const std::vector<uint8_t> data = in.bytes(10, count);
        std::copy(data.begin(), data.end(), module->ioMap.begin() + offset);
        reply.u16(7, count);
    }
    return reply.take();
}

std::vector<uint8_t> boot(BrickState& state, const TelegramReader& in) {
    // Starts out as a refusal and turns into a success only when both the USB attachment and the
    // phrase match.
    Reply reply(kBoot, 7, status::kUndefinedError);
    static const std::string kBootPhrase = "Let's dance: SAMBA";
    if (overUsb(state) && in.asciiz(2, kBootPhrase.size()) == kBootPhrase) {
        reply.setStatus(status::kSuccess);
        // The width of 4 covers the three letters and a NUL, filling bytes 3 to 6, the end of the
        // 7-byte reply.
        reply.text(3, "Yes", 4);
        state.bootedToSamba = true;
    }
    return reply.take();
}

std::vector<uint8_t> deviceInfo(const BrickState& state) {
    Reply reply(kGetDeviceInfo, 33);
    // Bytes 3 to 17; a longer name is cut so that it cannot run into the address at byte 18.
    reply.text(3, state.name, 15);
    reply.bytes(18, state.config.btAddress);  // byte 24 stays 00
    // 25..28: link quality of the four Bluetooth slots; none is measured here.
    reply.u32(29, state.files.reportedFreeBytes());
    return reply.take();
}

std::vector<uint8_t> pollCommand(const BrickState& state, const TelegramReader& in) {
    const uint8_t buffer = in.u8(2), count = in.u8(3);
    // Over USB, 59 bytes and the 5-byte header just fill a 64-byte packet; a count of 60 gets the
    // 5-byte refusal with the buffer number echoed.
    const uint8_t maxCount = overUsb(state) ? 59 : 121;
    if (count > maxCount) {
        Reply refused(kPollCommand, 5, status::kUndefinedError);
        refused.u8(3, buffer);
        return refused.take();
    }
    // No program fills the poll buffers: none of the bytes asked for is delivered, and the
    // reply is zero-filled to the length asked.
    Reply reply(kPollCommand, 5 + size_t{count});
    reply.u8(3, buffer);
    reply.u8(4, 0);
    return reply.take();
}

}  // namespace

std::optional<std::vector<uint8_t>> handleSystemCommand(BrickState& state,
                                                        std::span<const uint8_t> telegram) {
    const TelegramReader in(telegram);
    const uint8_t op = in.u8(1);
    switch (op) {
        case kOpenRead: {
            uint8_t handle = 0;
            uint32_t sizeBytes = 0;
            Reply reply(op, 8, state.files.openRead(in.asciiz(2, kNameField), &handle, &sizeBytes));
            reply.u8(3, handle);
            reply.u32(4, sizeBytes);
            return reply.take();
        }
        case kOpenWrite:
            return openWrite(state, in, op, FileStore::WriteKind::Normal);
        case kOpenWriteLinear:
            return openWrite(state, in, op, FileStore::WriteKind::Linear);
        case kOpenWriteData:
            return openWrite(state, in, op, FileStore::WriteKind::Data);
        case kOpenAppendData: {
            uint8_t handle = 0;
            uint32_t available = 0;
            Reply reply(op, 8, state.files.openAppend(in.asciiz(2, kNameField), &handle, &available));
            reply.u8(3, handle);
            reply.u32(4, available);
            return reply.take();
        }
        case kRead:
            return read(state, in);
        case kWrite:
            return write(state, in, telegram);
        case kClose: {
            Reply reply(op, 4, state.files.close(in.u8(2)));
            reply.u8(3, in.u8(2));
            return reply.take();
        }
        case kDelete: {
            Reply reply(op, 23, state.files.remove(in.asciiz(2, kNameField)));
            reply.bytes(3, in.bytes(2, kNameField));
            return reply.take();
        }
        case kFindFirst: {
            uint8_t handle = 0;
            std::string name;
            uint32_t sizeBytes = 0;
            uint8_t result = state.files.findFirst(in.asciiz(2, kNameField), &handle, &name, &sizeBytes);
            return findReply(op, result, handle, name, sizeBytes);
        }
        case kFindNext: {
            std::string name;
            uint32_t sizeBytes = 0;
            uint8_t result = state.files.findNext(in.u8(2), &name, &sizeBytes);
            return findReply(op, result, in.u8(2), name, sizeBytes);
        }
        case kGetFirmwareVersion: {
            Reply reply(op, 7);
            reply.u8(3, state.config.protocolMinor);
            reply.u8(4, state.config.protocolMajor);
            reply.u8(5, state.config.firmwareMinor);
            reply.u8(6, state.config.firmwareMajor);
            return reply.take();
        }
        case kRequestFirstModule: {
            if (state.modules.searchOpen()) return Reply(op, 34, status::kNoMoreHandles).take();
            return moduleReply(op, state.modules.first(in.asciiz(2, kNameField)));
        }
        case kRequestNextModule:
            return moduleReply(op, state.modules.next());
        case kCloseModuleHandle: {
            state.modules.closeSearch();
            return Reply(op, 4).take();
        }
        case kReadIoMap:
            return readIoMap(state, in);
        case kWriteIoMap:
            return writeIoMap(state, in);
        case kBoot:
            return boot(state, in);
        case kSetBrickName: {
            const auto now = state.now();
            if (now < state.bluetoothBusyUntil) return Reply(op, 3, status::kBluetoothBusy).take();
            state.name = in.asciiz(2, 15);
            showHomeScreen(state.modules, state.name);  // the status line shows the new name
            state.bluetoothBusyUntil = now + BrickState::kRenameBusy;
            return Reply(op, 3).take();
        }
        case kGetBtAddress: {
            Reply reply(op, 10);
            reply.bytes(3, state.config.btAddress);
            return reply.take();
        }
        case kGetDeviceInfo:
            return deviceInfo(state);
        case kDeleteUserFlash: {
            endProgram(state);
            state.files.eraseAll();
            return Reply(op, 3).take();
        }
        case kPollCommandLength: {
            Reply reply(op, 5);
            reply.u8(3, in.u8(2));
            return reply.take();
        }
        case kPollCommand:
            return pollCommand(state, in);
        case kBluetoothFactoryReset:
            return Reply(op, 3, overUsb(state) ? status::kSuccess : status::kUndefinedError).take();
        default: {
            // The firmware sets no reply length for opcodes its comm layer does not know, so the
            // reply keeps the length received and whatever its buffer held from the last one.
            std::vector<uint8_t> reply = state.lastReply;
            reply.resize(telegram.size(), 0);
            reply[0] = Reply::kReplyType;
            reply[1] = op;
            return reply;
        }
    }
}

}  // namespace nxtsim::detail
