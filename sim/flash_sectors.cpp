// SPDX-License-Identifier: GPL-3.0-or-later
// Sector bookkeeping of the simulated brick's flash: first-fit allocation, anywhere for normal
// files and as one run for linear ones (programs are executed in place, so they cannot be split).
#include "flash_sectors.h"

namespace nxtsim {

// Keeps one taken flag per sector and derives everything else from it. allocate hands the chosen
// indices to the caller, who must keep that list and pass it back to release, since no record of
// owners is held here. Free space is counted afresh on each query.
FlashSectors::FlashSectors() : taken_(kSectorCount, false) {}

uint64_t FlashSectors::sectorsForFileSize(uint64_t sizeBytes) {
    // A first pass without the table bytes finds the count that sizes the table. For 475 bytes,
    // 511 with the header give 2 sectors, but the 2 table bytes make 513, so the result is 3.
    uint64_t first = (sizeBytes + kHeaderBytes + kSectorBytes - 1) / kSectorBytes;
    uint64_t withSectorTable = sizeBytes + kHeaderBytes + 2 * (first - 1);
    return (withSectorTable + kSectorBytes - 1) / kSectorBytes;
}

uint32_t FlashSectors::reportedFreeBytes(uint32_t freeSectors) {
    if (freeSectors == 0) return kFullFlashFreeBytes;
    uint32_t header = kHeaderBytes + 2 * (freeSectors - 1);
    // Rounded up to a multiple of 4: 2 free sectors give a header of 38, then 40, so 472 is
    // reported.
    header = (header + 3) / 4 * 4;
    uint32_t total = freeSectors * kSectorBytes;
    return total > header ? total - header : 0;
}

FlashSectors::AllocationResult FlashSectors::allocate(uint64_t sectorCount, bool contiguous,
                                                      std::vector<uint32_t>* sectors) {
    sectors->clear();
    if (sectorCount > freeSectorCount()) return AllocationResult::NoSpace;
    if (contiguous) {
        uint32_t runStart = 0, runLength = 0;
        for (uint32_t i = 0; i < kSectorCount && runLength < sectorCount; ++i) {
            if (taken_[i]) {
                runLength = 0;
                runStart = i + 1;
            } else {
                ++runLength;
            }
        }
        if (runLength < sectorCount) return AllocationResult::NoLinearSpace;
        for (uint32_t i = runStart; i < runStart + sectorCount; ++i) sectors->push_back(i);
    } else {
        for (uint32_t i = 0; i < kSectorCount && sectors->size() < sectorCount; ++i)
            if (!taken_[i]) sectors->push_back(i);
    }
    // Flags change only once the whole request is met, so a failure takes nothing and leaves the
    // list empty.
    for (uint32_t sector : *sectors) taken_[sector] = true;
    return AllocationResult::Ok;
}

void FlashSectors::release(const std::vector<uint32_t>& sectors) {
    for (uint32_t sector : sectors) taken_.at(sector) = false;
}

void FlashSectors::releaseAll() { taken_.assign(kSectorCount, false); }

uint32_t FlashSectors::freeSectorCount() const {
    uint32_t count = 0;
    for (bool taken : taken_) count += taken ? 0 : 1;
    return count;
}

}  // namespace nxtsim
