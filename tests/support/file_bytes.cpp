// SPDX-License-Identifier: GPL-3.0-or-later
// Pattern bytes and whole-file reads and writes.
#include "support/file_bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace testsupport {

std::vector<uint8_t> patternBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed;
    for (uint8_t& b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the overflow here is well defined and the
        // sequence is the same on every platform.
        state = state * 1103515245u + 12345u;
        // The low bits of such a sequence repeat quickly (the lowest byte after 256 steps), so
        // bits 16 to 23 are taken.
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

std::vector<uint8_t> programBytes(size_t count, uint32_t seed) {
    static const std::string kSignature = "MindstormsNXT";
    // Raising the size to at least 13 gives the copy below room: a count of 4 yields 13 bytes.
    std::vector<uint8_t> bytes = patternBytes(std::max(count, kSignature.size()), seed);
    std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
    return bytes;
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings a late write error into the stream state, which also carries a failed
    // open.
    return static_cast<bool>(out.flush());
}

}  // namespace testsupport
