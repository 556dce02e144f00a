// SPDX-License-Identifier: GPL-3.0-or-later
// Test content: bytes that differ from position to position, and whole files read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// `count` bytes from a linear congruential sequence: no short period, so a shifted, padded or
// truncated copy never compares equal. A different `seed` gives different content.
std::vector<uint8_t> patternBytes(size_t count, uint32_t seed = 1);
// patternBytes that begin as every executable file does ("MindstormsNXT"), so that a brick runs
// them; at least as many bytes as that signature.
std::vector<uint8_t> programBytes(size_t count, uint32_t seed = 1);

// The file's whole content; empty when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::string& path);
// Replaces the file's content; false when it cannot be written.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
