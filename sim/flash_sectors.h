// SPDX-License-Identifier: GPL-3.0-or-later
// The user-file region of a firmware 1.29 brick as 477 sectors of 256 bytes: which sectors are
// taken, how many sectors a file of a given size costs (its header shares the first sector and
// grows by two bytes per extra sector), and the free space the brick reports for it.
#pragma once

#include <cstdint>
#include <vector>

namespace nxtsim {

class FlashSectors {
public:
    static constexpr uint32_t kSectorBytes = 256;
    static constexpr uint32_t kSectorCount = 477;
    static constexpr uint32_t kHeaderBytes = 36;

    enum class AllocationResult { Ok, NoSpace, NoLinearSpace };

    FlashSectors();

    // ceil((size + 36 + 2 * (sectors - 1)) / 256), with the sector count solved by one
    // re-iteration exactly as the firmware does it.
    static uint64_t sectorsForFileSize(uint64_t sizeBytes);
    // What the firmware reports for a flash with no free sector: its free-space figure is left
    // as whatever lies in memory (seen: FE FE FE FE).
    static constexpr uint32_t kFullFlashFreeBytes = 0xFEFEFEFE;
    // Free sectors times 256 minus the header a file spanning them all would need, and
    // kFullFlashFreeBytes for no free sector.
    static uint32_t reportedFreeBytes(uint32_t freeSectors);

    // Takes sectorCount sectors; a linear file needs them in one contiguous run.
    AllocationResult allocate(uint64_t sectorCount, bool contiguous, std::vector<uint32_t>* sectors);
    void release(const std::vector<uint32_t>& sectors);
    void releaseAll();
    uint32_t freeSectorCount() const;
    uint32_t freeBytes() const { return reportedFreeBytes(freeSectorCount()); }

private:
    std::vector<bool> taken_;
};

}  // namespace nxtsim
