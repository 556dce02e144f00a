// The system-command layouts: request encoders and reply decoders.
#include "system_commands.h"

#include "nxt_driver.h"
#include "telegram.h"

namespace nxtdriver::syscmd {
namespace {

constexpr size_t kReplyHeadBytes = 3;  // type, opcode, status

std::vector<uint8_t> withName(uint8_t opcode, std::string_view name) {
    return TelegramWriter(kSystemCommand, opcode).putNameField(name).bytes();
}

std::vector<uint8_t> withHandle(uint8_t opcode, uint8_t handle) {
    return TelegramWriter(kSystemCommand, opcode).putU8(handle).bytes();
}

std::vector<uint8_t> bare(uint8_t opcode) { return TelegramWriter(kSystemCommand, opcode).bytes(); }

}  // namespace

std::vector<uint8_t> encodeOpenRead(std::string_view name) { return withName(kOpenRead, name); }

std::vector<uint8_t> encodeOpenWrite(std::string_view name, uint32_t sizeBytes) {
    return TelegramWriter(kSystemCommand, kOpenWrite).putNameField(name).putU32(sizeBytes).bytes();
}

std::vector<uint8_t> encodeRead(uint8_t handle, uint16_t countBytes) {
    return TelegramWriter(kSystemCommand, kRead).putU8(handle).putU16(countBytes).bytes();
}

std::vector<uint8_t> encodeWrite(uint8_t handle, std::span<const uint8_t> data) {
    return TelegramWriter(kSystemCommand, kWrite).putU8(handle).putBytes(data).bytes();
}

std::vector<uint8_t> encodeClose(uint8_t handle) { return withHandle(kClose, handle); }
std::vector<uint8_t> encodeDelete(std::string_view name) { return withName(kDelete, name); }
std::vector<uint8_t> encodeFindFirst(std::string_view pattern) { return withName(kFindFirst, pattern); }
std::vector<uint8_t> encodeFindNext(uint8_t handle) { return withHandle(kFindNext, handle); }
std::vector<uint8_t> encodeGetFirmwareVersion() { return bare(kGetFirmwareVersion); }
std::vector<uint8_t> encodeRequestFirstModule(std::string_view pattern) {
    return withName(kRequestFirstModule, pattern);
}
std::vector<uint8_t> encodeRequestNextModule(uint8_t handle) {
    return withHandle(kRequestNextModule, handle);
}
std::vector<uint8_t> encodeCloseModuleHandle(uint8_t handle) {
    return withHandle(kCloseModuleHandle, handle);
}
std::vector<uint8_t> encodeGetDeviceInfo() { return bare(kGetDeviceInfo); }

int32_t statusFromBrickByte(uint8_t brickStatus) {
    return brickStatus == 0 ? NXT_OK : NXT_ERR_BRICK_STATUS_BASE - brickStatus;
}

int32_t checkSystemReply(std::span<const uint8_t> reply, uint8_t opcode, size_t layoutBytes) {
    if (int32_t head = checkReplyHead(reply, opcode); head != NXT_OK) return head;
    if (int32_t brick = statusFromBrickByte(reply[2]); brick != NXT_OK) return brick;
    if (reply.size() < layoutBytes) return NXT_ERR_SHORT_REPLY;
    return NXT_OK;
}

int32_t decodeOpenRead(std::span<const uint8_t> reply, OpenReadReply* out) {
    const int32_t status = checkSystemReply(reply, kOpenRead, 8);
    if (status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    out->handle = reader.getU8();
    out->sizeBytes = reader.getU32();
    return NXT_OK;
}

namespace {

// OPEN WRITE and CLOSE both answer with the handle alone.
int32_t decodeHandleReply(std::span<const uint8_t> reply, uint8_t opcode, HandleReply* out) {
    const int32_t status = checkSystemReply(reply, opcode, 4);
    if (status != NXT_OK) return status;
    out->handle = reply[3];
    return NXT_OK;
}

}  // namespace

int32_t decodeOpenWrite(std::span<const uint8_t> reply, HandleReply* out) {
    return decodeHandleReply(reply, kOpenWrite, out);
}

int32_t decodeRead(std::span<const uint8_t> reply, uint16_t requestedBytes, ReadReply* out) {
    const int32_t status = checkSystemReply(reply, kRead, 6);
    if (status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    out->handle = reader.getU8();
    out->countBytes = reader.getU16();
    if (out->countBytes != requestedBytes) return NXT_ERR_MALFORMED_REPLY;
    if (reader.remaining() < requestedBytes) return NXT_ERR_SHORT_REPLY;
    out->data = reply.subspan(reader.offset(), requestedBytes);
    return NXT_OK;
}

int32_t decodeWrite(std::span<const uint8_t> reply, WriteReply* out) {
    int32_t status = checkReplyHead(reply, kWrite);
    if (status != NXT_OK) return status;
    if (reply.size() < 6) {
        const int32_t brick = statusFromBrickByte(reply[2]);
        return brick != NXT_OK ? brick : NXT_ERR_SHORT_REPLY;
    }
    TelegramReader reader(reply, kReplyHeadBytes);
    out->handle = reader.getU8();
    out->countWrittenBytes = reader.getU16();
    return statusFromBrickByte(reply[2]);
}

int32_t decodeClose(std::span<const uint8_t> reply, HandleReply* out) {
    return decodeHandleReply(reply, kClose, out);
}

int32_t decodeDelete(std::span<const uint8_t> reply) { return checkSystemReply(reply, kDelete, 23); }

int32_t decodeFind(std::span<const uint8_t> reply, uint8_t opcode, FindReply* out) {
    const int32_t status = checkSystemReply(reply, opcode, 28);
    if (status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    out->handle = reader.getU8();
    out->name = std::string(reader.getNameField());
    out->sizeBytes = reader.getU32();
    return NXT_OK;
}

int32_t decodeModule(std::span<const uint8_t> reply, uint8_t opcode, ModuleReply* out) {
    const int32_t status = checkSystemReply(reply, opcode, 34);
    if (status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    out->handle = reader.getU8();
    out->name = std::string(reader.getNameField());
    out->moduleId = reader.getU32();
    out->moduleSizeBytes = reader.getU32();
    out->ioMapSizeBytes = reader.getU16();
    return NXT_OK;
}

int32_t decodeCloseModuleHandle(std::span<const uint8_t> reply) {
    return checkSystemReply(reply, kCloseModuleHandle, 4);
}

int32_t decodeFirmwareVersion(std::span<const uint8_t> reply, FirmwareVersion* out) {
    const int32_t status = checkSystemReply(reply, kGetFirmwareVersion, 7);
    if (status != NXT_OK) return status;
    // Minor before major on the wire, for both numbers.
    out->protocolMinor = reply[3];
    out->protocolMajor = reply[4];
    out->firmwareMinor = reply[5];
    out->firmwareMajor = reply[6];
    return NXT_OK;
}

int32_t decodeDeviceInfo(std::span<const uint8_t> reply, DeviceInfo* out) {
    const int32_t status = checkSystemReply(reply, kGetDeviceInfo, 33);
    if (status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    // A 15-character name fills the field without a NUL.
    out->name = std::string(reader.getNameField(15));
    reader.getBytes(out->btAddress);
    reader.getBytes(out->signalStrength);
    out->freeFlashBytes = reader.getU32();
    return NXT_OK;
}

}  // namespace nxtdriver::syscmd
