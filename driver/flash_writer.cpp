// SPDX-License-Identifier: GPL-3.0-or-later
// The flash writing steps, in the order the chip maker documents them. Every command travels in a
// transfer of its own and an S command's bytes in the next one: the boot ROM reads a command up to
// its '#' and only then the data, and a data transfer that starts with the command is not what
// its USB code expects.
#include "flash_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "nxt_driver.h"
#include "page_writer/page_writer_code.h"

namespace nxtdriver {
namespace {

// Drives a boot ROM over link_ with short text commands to load a small routine into RAM and have
// it program flash pages. Words and memory blocks come back as raw bytes, so enterBinaryMode
// belongs before the reads. prepareFlash then sets the clock and flash timing, clears page locks
// and loads the routine; writePage refuses to work until that has succeeded. Each page is read
// back and compared, and startFirmware finally jumps to the flash. The first failing step ends a
// method with its status.
constexpr uint32_t kChipIdRegister = 0xFFFFF240;
constexpr uint32_t kChipIdRevisionBC = 0x270B0940, kChipIdRevisionA = 0x270D0940;
constexpr uint32_t kMasterClockRegister = 0xFFFFFC30;
constexpr uint32_t kMasterClockPllHalf = 0x00000007;
constexpr uint32_t kFlashModeRegister = 0xFFFFFF60;
constexpr uint32_t kFlashCommandRegister = 0xFFFFFF64;
constexpr uint32_t kFlashStatusRegister = 0xFFFFFF68;
constexpr uint32_t kFlashTimingWrite = 0x00340100;
constexpr uint32_t kFlashTimingLockBits = 0x00050100;
constexpr uint32_t kClearLockCommand = 0x5A000004;
// Bits of the flash status word. Its upper 16 bits are the lock flags, one for each region.
constexpr uint32_t kFlashReady = 1u << 0, kFlashLockError = 1u << 2, kFlashProgrammingError = 1u << 3;
// Sixteen regions of 64 pages cover 1024 pages; region 15 starts at page 960.
constexpr uint32_t kPagesPerLockRegion = 64;
constexpr int kLockRegions = 16;
// The controller needs a few milliseconds at most; a hundred status reads over USB take longer.
constexpr int kMaxReadyPolls = 100;
// Where page_writer.S expects its code, page buffer and parameters.
constexpr uint32_t kRoutineAddress = 0x00202000;
constexpr uint32_t kPageBufferAddress = 0x00202100;
constexpr uint32_t kResultAddress = 0x00202204;
// The routine has 0x100 bytes before the page buffer begins; a longer one would be overwritten by
// the first page stored.
static_assert(sizeof(kPageWriterCode) <= kPageBufferAddress - kRoutineAddress);

std::string hex8(uint32_t value) {
    // Eight digits and the terminating NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

int32_t FlashWriter::send(const std::string& command) {
    return link_->write(std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size()));
}

// Address 0x00202000 and value 1 go out as "W00202000,00000001#". No answer is read, so NXT_OK
// tells only that the command was sent.
int32_t FlashWriter::writeWord(uint32_t address, uint32_t value) {
    return send("W" + hex8(address) + "," + hex8(value) + "#");
}

// The four bytes arrive lowest first: 40 09 0B 27 becomes 0x270B0940.
int32_t FlashWriter::readWord(uint32_t address, uint32_t* value) {
    if (int32_t status = send("w" + hex8(address) + ",4#"); status != NXT_OK) return status;
    std::array<uint8_t, 4> bytes{};
    if (int32_t status = link_->read(bytes); status != NXT_OK) return status;
    *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return NXT_OK;
}

// The limit counts polls, not time. On a timeout *flashStatus still holds the last word read.
int32_t FlashWriter::waitFlashReady(uint32_t* flashStatus) {
    for (int poll = 0; poll < kMaxReadyPolls; ++poll) {
        if (int32_t status = readWord(kFlashStatusRegister, flashStatus); status != NXT_OK) return status;
        if (*flashStatus & kFlashReady) return NXT_OK;
    }
    return NXT_ERR_TIMEOUT;
}

int32_t FlashWriter::enterBinaryMode() {
    if (int32_t status = send("N#"); status != NXT_OK) return status;
    std::array<uint8_t, 2> lineEnd{};
    if (int32_t status = link_->read(lineEnd); status != NXT_OK) return status;
    // The ROM answers with '\n' before '\r', the reverse of the usual order; other bytes mean the
    // two sides are out of step.
    return lineEnd == std::array<uint8_t, 2>{'\n', '\r'} ? NXT_OK : NXT_ERR_MALFORMED_REPLY;
}

int32_t FlashWriter::readVersion(std::string* version) {
    if (int32_t status = send("V#"); status != NXT_OK) return status;
    version->clear();
    // The text has no length in front, so it is read byte by byte up to "\n\r": "abc\n\r" gives
    // "abc" after five reads. The limit of 128 bytes, line end included, stops an answer that
    // never ends.
    for (size_t i = 0; i < 128; ++i) {
        uint8_t c = 0;
        if (int32_t status = link_->read(std::span(&c, 1)); status != NXT_OK) return status;
        // A '\r' without '\n' before it is kept as part of the text.
        if (c == '\r' && !version->empty() && version->back() == '\n') {
            version->pop_back();
            return NXT_OK;
        }
        version->push_back(static_cast<char>(c));
    }
    return NXT_ERR_MALFORMED_REPLY;
}

int32_t FlashWriter::checkChipId(uint32_t* chipId) {
    if (int32_t status = readWord(kChipIdRegister, chipId); status != NXT_OK) return status;
    return *chipId == kChipIdRevisionBC || *chipId == kChipIdRevisionA ? NXT_OK : NXT_ERR_NOT_AN_NXT;
}

int32_t FlashWriter::prepareFlash() {
    // Cleared first, so that a preparation that fails halfway also blocks writePage.
    prepared_ = false;
    if (int32_t status = writeWord(kMasterClockRegister, kMasterClockPllHalf); status != NXT_OK)
        return status;
    if (int32_t status = writeWord(kFlashModeRegister, kFlashTimingWrite); status != NXT_OK) return status;
    uint32_t flashStatus = 0;
    if (int32_t status = waitFlashReady(&flashStatus); status != NXT_OK) return status;
    // One bit per region: 0x0005 means that regions 0 and 2 are locked.
    const uint32_t locked = flashStatus >> 16;
    if (locked != 0) {
        // Clearing lock bits needs its own timing value; the one for writing pages is put back
        // after the loop.
        if (int32_t status = writeWord(kFlashModeRegister, kFlashTimingLockBits); status != NXT_OK)
            return status;
        for (int region = 0; region < kLockRegions; ++region) {
            if (!(locked & (1u << region))) continue;
            // The command names a region by its first page, from bit 8 up. Region 3 starts at page
            // 192 (0xC0), which gives 0x5A00C004.
            const uint32_t command = kClearLockCommand | (region * kPagesPerLockRegion) << 8;
            if (int32_t status = writeWord(kFlashCommandRegister, command); status != NXT_OK) return status;
            if (int32_t status = waitFlashReady(&flashStatus); status != NXT_OK) return status;
        }
        if (int32_t status = writeWord(kFlashModeRegister, kFlashTimingWrite); status != NXT_OK)
            return status;
        // Reads the lock flags afresh, since a clear command that was sent need not have worked.
        if (int32_t status = waitFlashReady(&flashStatus); status != NXT_OK) return status;
        if (flashStatus >> 16 != 0) return NXT_ERR_FLASH_LOCKED;
    }
    const std::string load = "S" + hex8(kRoutineAddress) + "," + hex8(sizeof(kPageWriterCode)) + "#";
    if (int32_t status = send(load); status != NXT_OK) return status;
    if (int32_t status = link_->write(kPageWriterCode); status != NXT_OK) return status;
    // The routine as the ROM holds it: a byte lost on the way would run as other code.
    std::vector<uint8_t> loaded(sizeof(kPageWriterCode));
    if (int32_t status = readMemory(kRoutineAddress, loaded); status != NXT_OK) return status;
    if (!std::equal(loaded.begin(), loaded.end(), std::begin(kPageWriterCode))) return NXT_ERR_FLASH_VERIFY;
    prepared_ = true;
    return NXT_OK;
}

// Sends one page to RAM, runs the routine and compares the flash with what was sent. A short page
// is filled up with zeros, and the comparison covers those too.
int32_t FlashWriter::writePage(uint32_t page, std::span<const uint8_t> bytes) {
    if (!prepared_) return NXT_ERR_FILE_STATE;
    if (page >= kFirmwarePageCount || bytes.size() > kFirmwarePageBytes) return NXT_ERR_INVALID_ARGUMENT;
    // The page's bytes, then its number, as page_writer.S reads them.
    std::vector<uint8_t> data(kFirmwarePageBytes + 4, 0);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    // The page number follows the data, lowest byte first: page 0x0123 is stored as 23 01 00 00.
    for (int i = 0; i < 4; ++i) data[kFirmwarePageBytes + i] = static_cast<uint8_t>(page >> (8 * i));
    const std::string store =
        "S" + hex8(kPageBufferAddress) + "," + hex8(static_cast<uint32_t>(data.size())) + "#";
    if (int32_t status = send(store); status != NXT_OK) return status;
    if (int32_t status = link_->write(data); status != NXT_OK) return status;
    if (int32_t status = send("G" + hex8(kRoutineAddress) + "#"); status != NXT_OK) return status;
    std::vector<uint8_t> back(kFirmwarePageBytes);
    if (int32_t status = readMemory(kFirmwareFlashBase + page * kFirmwarePageBytes, back); status != NXT_OK)
        return status;
    // The flash contents decide. The routine's result word is fetched only after a mismatch, to
    // tell why.
    if (std::equal(back.begin(), back.end(), data.begin())) return NXT_OK;
    uint32_t seen = 0;
    if (int32_t status = readWord(kResultAddress, &seen); status != NXT_OK) return status;
    // With both error bits set, the lock is the one reported.
    if (seen & kFlashLockError) return NXT_ERR_FLASH_LOCKED;
    if (seen & kFlashProgrammingError) return NXT_ERR_FLASH_PROGRAMMING;
    return NXT_ERR_FLASH_VERIFY;
}

// The size of out sets how many bytes are asked for, so the request and the read that follows
// agree.
int32_t FlashWriter::readMemory(uint32_t address, std::span<uint8_t> out) {
    const std::string read = "R" + hex8(address) + "," + hex8(static_cast<uint32_t>(out.size())) + "#";
    if (int32_t status = send(read); status != NXT_OK) return status;
    return link_->read(out);
}

int32_t FlashWriter::startFirmware() {
    uint32_t flashStatus = 0;
    // The firmware runs from the flash, so the controller must have finished before the jump.
    if (int32_t status = waitFlashReady(&flashStatus); status != NXT_OK) return status;
    // NXT_OK means that the jump command was sent; nothing is read back to show that the firmware
    // runs.
    return send("G" + hex8(kFirmwareFlashBase) + "#");
}

}  // namespace nxtdriver
