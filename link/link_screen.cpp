// SPDX-License-Identifier: GPL-3.0-or-later
// Reading IO maps, and the display's picture from the display module. The firmware keeps the
// normal screen in its display module's IO map at offset 119: 8 bands of 8 pixel rows, each band
// 100 bytes, one byte per column with its lowest bit the band's top row.
#include "link_screen.h"

#include "detail/status_rule.h"
#include "link_searches.h"
#include "nxt_driver.h"

namespace {

constexpr const char* kDisplayModuleName = "Display.mod";
constexpr uint32_t kNormalScreenOffset = 119;
constexpr int kRowsPerBand = 8;
constexpr uint32_t kScreenBytes = kScreenWidthPixels * kScreenHeightPixels / kRowsPerBand;

std::vector<uint8_t> pixelsFromBands(const std::vector<uint8_t>& bands) {
    std::vector<uint8_t> pixels(kScreenWidthPixels * kScreenHeightPixels, 0);
    for (int y = 0; y < kScreenHeightPixels; ++y) {
        for (int x = 0; x < kScreenWidthPixels; ++x) {
            const uint8_t column = bands[(y / kRowsPerBand) * kScreenWidthPixels + x];
            pixels[y * kScreenWidthPixels + x] = (column >> (y % kRowsPerBand)) & 1;
        }
    }
    return pixels;
}

}  // namespace

int32_t getModuleIoMapSize(ModuleHandle module) {
    int32_t status = 0;
    const uint32_t sizeBytes = nFANTOM100_iModule_getIOMapSize(module, &status);
    return linkdetail::valueOrStatus(static_cast<int32_t>(sizeBytes), status);
}

int32_t readModuleIoMap(ModuleHandle module, uint32_t offset, uint32_t count, std::vector<uint8_t>& bytes) {
    bytes.assign(count, 0);
    int32_t status = 0;
    const uint32_t readBytes = nFANTOM100_iModule_readIOMap(module, offset, count, bytes.data(), &status);
    if (status == 0 && readBytes == count) return 1;
    bytes.clear();
    return clampStatus(status);
}

BrickScreen readBrickScreen(BrickHandle brick) {
    const ModuleSearchHandle search = createModuleSearch(brick, kDisplayModuleName);
    if (search <= 0) return BrickScreen{search < 0 ? search : -1, {}};
    const ModuleHandle module = getModule(search);
    BrickScreen screen;
    if (module <= 0) {
        screen.status = module < 0 ? module : -1;
    } else {
        std::vector<uint8_t> bands;
        const int32_t read = readModuleIoMap(module, kNormalScreenOffset, kScreenBytes, bands);
        screen.status = read == 1 ? 0 : read;
        if (read == 1) screen.pixels = pixelsFromBands(bands);
        releaseModule(brick, module);
    }
    // The brick has one module search; it must be given back whatever happened.
    closeModuleSearch(brick, search);
    return screen;
}
