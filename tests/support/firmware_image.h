// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware images for the firmware-writing tests: Debian's nxt-firmware image where the package
// is installed, else an image of the same size that starts with valid ARM vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr const char* kDebianFirmwarePath = "/usr/share/nxt-firmware/nxt_firmware.bin";

// Vectors (a branch to the reset handler at 0x20, branches to themselves), a reset handler, then
// pattern bytes, sizeBytes long in all.
std::vector<uint8_t> testFirmwareImage(size_t sizeBytes = 262144);
// Debian's image when it is there, else testFirmwareImage(); *source tells which.
std::vector<uint8_t> firmwareImageForTests(std::string* source = nullptr);

}  // namespace testsupport
