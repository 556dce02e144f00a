// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated processor's memory map and flash controller. The controller works as the chip's
// data sheet tells: 32-bit stores into the flash area fill the page buffer at the word's offset in
// its page, and the write-page command then programs the buffer into the page named by the
// command (erasing it first); a page in a locked region is not written and sets the lock error
// bit; a wrong key or an unknown command sets the programming error bit. Both error bits clear
// when MC_FSR is read.
#include "sam7_chip.h"

#include <algorithm>
#include <cstring>

namespace nxtsim {

namespace {

constexpr uint32_t kFlashKey = 0x5A;
constexpr uint32_t kCommandWritePage = 0x1, kCommandSetLock = 0x2, kCommandClearLock = 0x4;
constexpr uint32_t kStatusReady = 1u << 0, kStatusLockError = 1u << 2, kStatusProgrammingError = 1u << 3;
constexpr uint32_t kBusyReadsPerCommand = 3;

bool inRange(uint32_t address, size_t count, uint32_t base, uint32_t bytes) {
    return address >= base && address - base <= bytes && count <= bytes - (address - base);
}

uint32_t wordAt(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace

Sam7Chip::Sam7Chip(ChipFaults faults) : faults_(faults), flash_(kFlashBytes, 0xFF), ram_(kRamBytes, 0) {
    lockBits_ = faults_.lockedRegions;
    pageBuffer_.fill(0xFFFFFFFF);
}

void Sam7Chip::eraseFlash() {
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    lockBits_ = faults_.lockedRegions;
}

uint32_t Sam7Chip::read32(uint32_t address) {
    address &= ~3u;
    if (inRange(address, 4, kFlashBase, kFlashBytes)) return wordAt(flash_, address - kFlashBase);
    if (inRange(address, 4, kRamBase, kRamBytes)) return wordAt(ram_, address - kRamBase);
    switch (address) {
        case kChipIdAddress:
            return kSam7s256ChipId;
        case kMasterClockAddress:
            return masterClock_;
        case kFlashModeAddress:
            return flashMode_;
        case kFlashStatusAddress:
            return status();
        default:
            return 0;
    }
}

void Sam7Chip::write32(uint32_t address, uint32_t value) {
    address &= ~3u;
    if (inRange(address, 4, kFlashBase, kFlashBytes)) {
        pageBuffer_[(address % kFlashPageBytes) / 4] = value;
        return;
    }
    if (inRange(address, 4, kRamBase, kRamBytes)) {
        for (int i = 0; i < 4; ++i) ram_[address - kRamBase + i] = static_cast<uint8_t>(value >> (8 * i));
        return;
    }
    switch (address) {
        case kMasterClockAddress:
            masterClock_ = value;
            break;
        case kFlashModeAddress:
            flashMode_ = value;
            break;
        case kFlashCommandAddress:
            command(value);
            break;
        default:
            break;
    }
}

bool Sam7Chip::readBytes(uint32_t address, std::span<uint8_t> out) {
    if (inRange(address, out.size(), kFlashBase, kFlashBytes)) {
        std::memcpy(out.data(), flash_.data() + (address - kFlashBase), out.size());
        return true;
    }
    if (inRange(address, out.size(), kRamBase, kRamBytes)) {
        std::memcpy(out.data(), ram_.data() + (address - kRamBase), out.size());
        return true;
    }
    return false;
}

bool Sam7Chip::writeBytes(uint32_t address, std::span<const uint8_t> bytes) {
    if (!inRange(address, bytes.size(), kRamBase, kRamBytes)) return false;
    std::memcpy(ram_.data() + (address - kRamBase), bytes.data(), bytes.size());
    return true;
}

// A command given while the controller is still busy is lost, as on the chip, where it would
// break the one in progress.
void Sam7Chip::command(uint32_t value) {
    if (busyReads_ > 0) return;
    const uint32_t key = value >> 24, kind = value & 0xF;
    const uint32_t page = (value >> 8) & 0x3FF;
    if (key != kFlashKey ||
        (kind != kCommandWritePage && kind != kCommandSetLock && kind != kCommandClearLock)) {
        programmingError_ = true;
        return;
    }
    busyReads_ = kBusyReadsPerCommand;
    const uint16_t regionBit = static_cast<uint16_t>(1u << (page / kPagesPerLockRegion));
    if (kind == kCommandSetLock) {
        lockBits_ |= regionBit;
    } else if (kind == kCommandClearLock) {
        lockBits_ &= static_cast<uint16_t>(~regionBit);
    } else if (lockBits_ & regionBit) {
        lockError_ = true;
    } else if (static_cast<int32_t>(page) == faults_.programmingErrorPage) {
        programmingError_ = true;
    } else {
        for (size_t i = 0; i < pageBuffer_.size(); ++i)
            for (int b = 0; b < 4; ++b)
                flash_[page * kFlashPageBytes + i * 4 + b] = static_cast<uint8_t>(pageBuffer_[i] >> (8 * b));
        pageBuffer_.fill(0xFFFFFFFF);
        ++pagesProgrammed_;
    }
}

uint32_t Sam7Chip::status() {
    uint32_t value = static_cast<uint32_t>(lockBits_) << 16;
    if (busyReads_ > 0) {
        --busyReads_;
    } else {
        value |= kStatusReady;
    }
    if (lockError_) value |= kStatusLockError;
    if (programmingError_) value |= kStatusProgrammingError;
    lockError_ = programmingError_ = false;
    return value;
}

bool hasArmVectors(std::span<const uint8_t> image) {
    constexpr size_t kVectorWords = 8;
    if (image.size() < kVectorWords * 4) return false;
    for (size_t i = 0; i < kVectorWords; ++i) {
        const uint32_t word = wordAt(image, i * 4);
        const bool branch = (word & 0xFF000000) == 0xEA000000;
        const bool loadPc = (word & 0xFFFFF000) == 0xE59FF000;
        const bool noOp = i > 0 && word == 0xE1A00000;
        if (!branch && !loadPc && !noOp) return false;
    }
    return true;
}

}  // namespace nxtsim
