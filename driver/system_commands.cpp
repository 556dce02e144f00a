// SPDX-License-Identifier: GPL-3.0-or-later
// The system-command layouts: request encoders and reply decoders.
#include "system_commands.h"

#include <type_traits>
#include <utility>

#include "nxt_driver.h"
#include "telegram.h"

namespace nxtdriver::syscmd {
namespace {

// Builds each request as a byte vector with TelegramWriter and turns a received reply into a typed
// result with TelegramReader. Requests that carry only a name, only a handle or nothing share
// three small helpers; the others chain their fields directly. A decoder checks the reply head and
// brick status first, then reads fields in wire order from just past the three head bytes, and
// tests once at the end whether the reply was long enough. Results are built in a local and handed
// over after that test, so a failed decode leaves the caller's object as it was; decodeWrite alone
// can fill it and still return an error. Nothing is kept between calls.
constexpr size_t kReplyHeadBytes = 3;  // type, opcode, status

// The name field is padded to 20 bytes whatever the name's length, so these telegrams are always
// 22 bytes long.
std::vector<uint8_t> withName(uint8_t opcode, std::string_view name) {
    return TelegramWriter(kSystemCommand, opcode).putNameField(name).bytes();
}

std::vector<uint8_t> withHandle(uint8_t opcode, uint8_t handle) {
    return TelegramWriter(kSystemCommand, opcode).putU8(handle).bytes();
}

std::vector<uint8_t> bare(uint8_t opcode) { return TelegramWriter(kSystemCommand, opcode).bytes(); }

}  // namespace

std::vector<uint8_t> encodeOpenRead(std::string_view name) { return withName(kOpenRead, name); }

// The size follows the padded name, at bytes 22 to 25, which makes 26 bytes in all.
std::vector<uint8_t> encodeOpenWrite(std::string_view name, uint32_t sizeBytes) {
    return TelegramWriter(kSystemCommand, kOpenWrite).putNameField(name).putU32(sizeBytes).bytes();
}

// The count is not limited here. The same count must later go to decodeRead, which compares it
// with the one the reply echoes.
std::vector<uint8_t> encodeRead(uint8_t handle, uint16_t countBytes) {
    return TelegramWriter(kSystemCommand, kRead).putU8(handle).putU16(countBytes).bytes();
}

std::vector<uint8_t> encodeWrite(uint8_t handle, std::span<const uint8_t> data, bool replyWanted) {
    // The flag is OR-ed into the type byte, 0x01 | 0x80 = 0x81; the cast is there because the OR
    // yields an int.
    const uint8_t type = replyWanted ? kSystemCommand : static_cast<uint8_t>(kSystemCommand | kNoReplyFlag);
    // The data runs to the end of the telegram with no length field of its own, and its size is
    // not checked: 61 bytes give a 64-byte telegram, and more simply gives a longer one.
    return TelegramWriter(type, kWrite).putU8(handle).putBytes(data).bytes();
}

std::vector<uint8_t> encodeClose(uint8_t handle) { return withHandle(kClose, handle); }
std::vector<uint8_t> encodeCloseWithoutReply(uint8_t handle) {
    std::vector<uint8_t> telegram = withHandle(kClose, handle);
    // Byte 0 is the type, which the TelegramWriter constructor always writes, so the index is
    // valid; 0x01 becomes 0x81.
    telegram[0] |= kNoReplyFlag;
    return telegram;
}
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

int32_t checkSystemReply(std::span<const uint8_t> reply, uint8_t opcode) {
    // The head check must come first: it guarantees at least three bytes, without which reading
    // reply[2] would run past the end.
    if (int32_t head = checkReplyHead(reply, opcode); head != NXT_OK) return head;
    return statusFromBrickByte(reply[2]);
}

namespace {

// The decoded layout goes to *out only when the reader met the end of no field.
template <typename Result>
int32_t deliver(const TelegramReader& reader, Result&& decoded, std::remove_cvref_t<Result>* out) {
    // One test covers the whole layout because an overrun sticks: once a field did not fit, later
    // reads cannot clear it. Bytes left over after the last field are not treated as an error.
    if (!reader.ok()) return NXT_ERR_SHORT_REPLY;
    *out = std::forward<Result>(decoded);
    return NXT_OK;
}

// A reply that carries nothing the caller needs beyond its fields' presence.
int32_t deliverNothing(const TelegramReader& reader) { return reader.ok() ? NXT_OK : NXT_ERR_SHORT_REPLY; }

// OPEN WRITE and CLOSE both answer with the handle alone.
int32_t decodeHandleReply(std::span<const uint8_t> reply, uint8_t opcode, HandleReply* out) {
    // A nonzero brick status returns here, before the handle is read, so a handle in an error
    // reply never reaches the caller.
    if (int32_t status = checkSystemReply(reply, opcode); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    HandleReply decoded;
    decoded.handle = reader.getU8();
    return deliver(reader, decoded, out);
}

}  // namespace

// A successful reply needs 8 bytes: the head, the handle and a four-byte size.
int32_t decodeOpenRead(std::span<const uint8_t> reply, OpenReadReply* out) {
    if (int32_t status = checkSystemReply(reply, kOpenRead); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    OpenReadReply decoded;
    decoded.handle = reader.getU8();
    decoded.sizeBytes = reader.getU32();
    return deliver(reader, decoded, out);
}

int32_t decodeOpenWrite(std::span<const uint8_t> reply, HandleReply* out) {
    return decodeHandleReply(reply, kOpenWrite, out);
}

int32_t decodeRead(std::span<const uint8_t> reply, uint16_t requestedBytes, ReadReply* out) {
    if (int32_t status = checkSystemReply(reply, kRead); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    ReadReply decoded;
    decoded.handle = reader.getU8();
    decoded.countBytes = reader.getU16();
    // The ok() test keeps the two errors apart. A reply that ends before the count reads it as 0,
    // which would otherwise look like a wrong echo instead of a short reply.
    if (reader.ok() && decoded.countBytes != requestedBytes) return NXT_ERR_MALFORMED_REPLY;
    // This borrows from the reply instead of copying, so the reply's buffer must outlive the
    // result. For 58 requested bytes the reply must hold 6 + 58 = 64; one of 60 bytes ends as
    // NXT_ERR_SHORT_REPLY.
    decoded.data = reader.getView(requestedBytes);
    return deliver(reader, decoded, out);
}

int32_t decodeWrite(std::span<const uint8_t> reply, WriteReply* out) {
    // Only the head is checked here, not checkSystemReply, which would return on a nonzero brick
    // status before the written count could be read.
    if (int32_t head = checkReplyHead(reply, kWrite); head != NXT_OK) return head;
    const int32_t brick = statusFromBrickByte(reply[2]);
    TelegramReader reader(reply, kReplyHeadBytes);
    WriteReply decoded;
    decoded.handle = reader.getU8();
    decoded.countWrittenBytes = reader.getU16();
    // Status 84 still carries the count the brick took; a short error reply is judged by its
    // status alone.
    if (!reader.ok()) return brick != NXT_OK ? brick : NXT_ERR_SHORT_REPLY;
    *out = decoded;
    // The result is already filled at this point even when this is an error, so a caller may use
    // the count along with the failing status.
    return brick;
}

int32_t decodeClose(std::span<const uint8_t> reply, HandleReply* out) {
    return decodeHandleReply(reply, kClose, out);
}

int32_t decodeDelete(std::span<const uint8_t> reply) {
    if (int32_t status = checkSystemReply(reply, kDelete); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    // The name is discarded; reading it only makes sure that the 20-byte field arrived, so a good
    // reply has at least 23 bytes.
    reader.getNameField();
    return deliverNothing(reader);
}

// The opcode must be the one the request was sent with, since the reply's echo is compared with
// it. The layout takes 3 + 1 + 20 + 4 = 28 bytes.
int32_t decodeFind(std::span<const uint8_t> reply, uint8_t opcode, FindReply* out) {
    if (int32_t status = checkSystemReply(reply, opcode); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    FindReply decoded;
    decoded.handle = reader.getU8();
    // getNameField returns a view into the reply; the copy lets the result outlive that buffer.
    decoded.name = std::string(reader.getNameField());
    decoded.sizeBytes = reader.getU32();
    return deliver(reader, std::move(decoded), out);
}

// Needs 3 + 1 + 20 + 4 + 4 + 2 = 34 bytes, and the opcode of the request that was sent.
int32_t decodeModule(std::span<const uint8_t> reply, uint8_t opcode, ModuleReply* out) {
    if (int32_t status = checkSystemReply(reply, opcode); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    ModuleReply decoded;
    decoded.handle = reader.getU8();
    decoded.name = std::string(reader.getNameField());
    decoded.moduleId = reader.getU32();
    decoded.moduleSizeBytes = reader.getU32();
    decoded.ioMapSizeBytes = reader.getU16();
    return deliver(reader, std::move(decoded), out);
}

int32_t decodeCloseModuleHandle(std::span<const uint8_t> reply) {
    if (int32_t status = checkSystemReply(reply, kCloseModuleHandle); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    reader.getU8();
    return deliverNothing(reader);
}

int32_t decodeFirmwareVersion(std::span<const uint8_t> reply, FirmwareVersion* out) {
    if (int32_t status = checkSystemReply(reply, kGetFirmwareVersion); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    FirmwareVersion decoded;
    // Minor before major on the wire, for both numbers.
    decoded.protocolMinor = reader.getU8();
    // The struct declares major before minor, so the fields are assigned by name in wire order.
    // The bytes 7C 01 1F 01 decode to protocol 1.124 and firmware 1.31.
    decoded.protocolMajor = reader.getU8();
    decoded.firmwareMinor = reader.getU8();
    decoded.firmwareMajor = reader.getU8();
    return deliver(reader, decoded, out);
}

int32_t decodeDeviceInfo(std::span<const uint8_t> reply, DeviceInfo* out) {
    if (int32_t status = checkSystemReply(reply, kGetDeviceInfo); status != NXT_OK) return status;
    TelegramReader reader(reply, kReplyHeadBytes);
    DeviceInfo decoded;
    // A 15-character name fills the field without a NUL.
    decoded.name = std::string(reader.getNameField(15));
    // The array sizes in DeviceInfo set how many bytes are taken, 7 here and 4 next, so resizing
    // either array would shift every field after it.
    reader.getBytes(decoded.btAddress);
    reader.getBytes(decoded.signalStrength);
    decoded.freeFlashBytes = reader.getU32();
    return deliver(reader, std::move(decoded), out);
}

}  // namespace nxtdriver::syscmd
