// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a file fits on a brick, counted as the brick counts: in 256-byte sectors, each file
// with a header in its first sector, and the free flash the brick reports being free sectors less
// the header one file spanning them all would need. The bytes a brick reports free are more than
// a file of that size can have once its sectors are rounded up.
#pragma once

#include <cstdint>
#include <optional>

namespace linkdetail {

// The sectors a file of `sizeBytes` takes, with its header.
uint64_t sectorsForFileSize(uint64_t sizeBytes);
// The free sectors behind a free-flash figure the brick reported, or nothing when no count of
// sectors gives exactly that figure (a firmware that counts otherwise).
std::optional<uint32_t> freeSectorsOf(int32_t freeFlashBytes);
// Whether a file of `newBytes` fits once a file of `oldBytes` (0: none) is deleted, with
// `freeFlashBytes` reported free: by sectors where the figure allows it, else by bytes.
bool fitsAfterReplacing(int32_t freeFlashBytes, int64_t oldBytes, bool oldExists, int64_t newBytes);

}  // namespace linkdetail
