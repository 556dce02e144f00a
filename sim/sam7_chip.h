// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the brick's processor (an AT91SAM7S256) that a firmware writer reaches through the
// boot ROM: 256 KiB of flash in 1024 pages of 256 bytes and 16 lock regions, 64 KiB of RAM, the
// flash controller (MC_FMR, MC_FCR, MC_FSR with its lock bits and page buffer), the chip ID
// register and the master clock register. Every access is a 32-bit word or a run of bytes at an
// address, from the boot ROM's commands or from code the ARM emulator runs. Not thread-safe: the
// boot ROM's one thread owns it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace nxtsim {

inline constexpr uint32_t kFlashBase = 0x00100000;
inline constexpr uint32_t kFlashBytes = 256 * 1024;
inline constexpr uint32_t kFlashPageBytes = 256;
inline constexpr uint32_t kFlashPageCount = kFlashBytes / kFlashPageBytes;
inline constexpr uint32_t kPagesPerLockRegion = 64;
inline constexpr uint32_t kRamBase = 0x00200000;
inline constexpr uint32_t kRamBytes = 64 * 1024;
inline constexpr uint32_t kPeripheralBase = 0xFFFFF000;  // the last 4 KiB: DBGU, PMC, MC
inline constexpr uint32_t kChipIdAddress = 0xFFFFF240;
inline constexpr uint32_t kMasterClockAddress = 0xFFFFFC30;
inline constexpr uint32_t kFlashModeAddress = 0xFFFFFF60;
inline constexpr uint32_t kFlashCommandAddress = 0xFFFFFF64;
inline constexpr uint32_t kFlashStatusAddress = 0xFFFFFF68;
// AT91SAM7S256 revisions B and C.
inline constexpr uint32_t kSam7s256ChipId = 0x270B0940;

struct ChipFaults {
    uint16_t lockedRegions = 0;  // lock bits set at start, bit n for region n
    // The write command for this page sets the programming error bit and leaves the page as it
    // was; -1 for none.
    int32_t programmingErrorPage = -1;
};

class Sam7Chip {
public:
    explicit Sam7Chip(ChipFaults faults = {});

    uint32_t read32(uint32_t address);
    void write32(uint32_t address, uint32_t value);
    // Bytes of RAM or flash (reads) and of RAM (writes); false for an address range outside them.
    bool readBytes(uint32_t address, std::span<uint8_t> out);
    bool writeBytes(uint32_t address, std::span<const uint8_t> bytes);

    // Every byte 0xFF, every lock bit as the faults set them: a brick whose firmware is gone.
    void eraseFlash();
    std::span<const uint8_t> flash() const { return flash_; }
    std::span<uint8_t> ram() { return ram_; }
    uint16_t lockBits() const { return lockBits_; }
    // Write-page commands carried out so far.
    uint32_t pagesProgrammed() const { return pagesProgrammed_; }

private:
    void command(uint32_t value);
    uint32_t status();

    ChipFaults faults_;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> ram_;
    std::array<uint32_t, kFlashPageBytes / 4> pageBuffer_{};
    uint32_t flashMode_ = 0, masterClock_ = 0;
    uint16_t lockBits_ = 0;
    bool lockError_ = false, programmingError_ = false;
    // A command keeps the controller busy for this many MC_FSR reads, so that code which does not
    // wait for the ready bit goes wrong here as it would on the chip.
    uint32_t busyReads_ = 0;
    uint32_t pagesProgrammed_ = 0;
};

// Whether a flash image starts as a runnable firmware: each of its first eight words a branch
// (0xEAxxxxxx), a load into the program counter (0xE59FFxxx) or, after the reset vector, the
// no-op 0xE1A00000 (images that set their vectors up in RAM at start-up fill the rest so).
bool hasArmVectors(std::span<const uint8_t> image);

}  // namespace nxtsim
