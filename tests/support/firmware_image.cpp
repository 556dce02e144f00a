// SPDX-License-Identifier: GPL-3.0-or-later
// The test firmware images.
#include "support/firmware_image.h"

#include <filesystem>

#include "support/file_bytes.h"

namespace testsupport {

std::vector<uint8_t> testFirmwareImage(size_t sizeBytes) {
    std::vector<uint8_t> image = patternBytes(sizeBytes);
    auto put = [&](size_t offset, uint32_t word) {
        for (int i = 0; i < 4 && offset + i < image.size(); ++i)
            image[offset + i] = static_cast<uint8_t>(word >> (8 * i));
    };
    put(0, 0xEA000006);                                     // b 0x20, the reset handler
    for (size_t i = 1; i < 8; ++i) put(4 * i, 0xEAFFFFFE);  // b . for the other exceptions
    put(0x20, 0xEAFFFFFE);
    return image;
}

std::vector<uint8_t> firmwareImageForTests(std::string* source) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(kDebianFirmwarePath, ec)) {
        if (source) *source = kDebianFirmwarePath;
        return readFileBytes(kDebianFirmwarePath);
    }
    if (source) *source = "test image";
    return testFirmwareImage();
}

}  // namespace testsupport
