// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's sector arithmetic for the room checks of a Download.
#include "flash_room.h"

namespace linkdetail {
namespace {

constexpr uint64_t kSectorBytes = 256;
constexpr uint64_t kHeaderBytes = 36;    // name, addresses, sizes, checksum and type
constexpr uint32_t kMostSectors = 1024;  // the whole flash: more is no brick's figure

uint32_t reportedFreeBytes(uint32_t freeSectors) {
    if (freeSectors == 0) return 0;
    uint32_t header = kHeaderBytes + 2 * (freeSectors - 1);
    header = (header + 3) / 4 * 4;
    const uint32_t total = freeSectors * kSectorBytes;
    return total > header ? total - header : 0;
}

}  // namespace

// The header grows by two bytes for each sector after the first; the firmware solves this
// with one second round, and so does this.
uint64_t sectorsForFileSize(uint64_t sizeBytes) {
    const uint64_t first = (sizeBytes + kHeaderBytes + kSectorBytes - 1) / kSectorBytes;
    const uint64_t withSectorTable = sizeBytes + kHeaderBytes + 2 * (first - 1);
    return (withSectorTable + kSectorBytes - 1) / kSectorBytes;
}

std::optional<uint32_t> freeSectorsOf(int32_t freeFlashBytes) {
    if (freeFlashBytes < 0) return std::nullopt;
    for (uint32_t sectors = 0; sectors <= kMostSectors; ++sectors)
        if (reportedFreeBytes(sectors) == static_cast<uint32_t>(freeFlashBytes)) return sectors;
    return std::nullopt;
}

bool fitsAfterReplacing(int32_t freeFlashBytes, int64_t oldBytes, bool oldExists, int64_t newBytes) {
    if (freeFlashBytes < 0 || newBytes < 0) return false;
    const std::optional<uint32_t> freeSectors = freeSectorsOf(freeFlashBytes);
    if (!freeSectors) return newBytes <= int64_t{freeFlashBytes} + (oldExists ? oldBytes : 0);
    const uint64_t oldSectors = oldExists ? sectorsForFileSize(static_cast<uint64_t>(oldBytes)) : 0;
    return sectorsForFileSize(static_cast<uint64_t>(newBytes)) <= *freeSectors + oldSectors;
}

}  // namespace linkdetail
