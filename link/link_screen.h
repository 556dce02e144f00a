// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware modules' IO maps, and the brick's display read from the display module's IO map:
// 100 by 64 pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "link_types.h"

// The module's IO-map size in bytes, or a negative LinkStatus.
int32_t getModuleIoMapSize(ModuleHandle module);
// `count` bytes of the module's IO map from `offset` into `bytes` (resized to count). 1 when
// all of them were read, else a negative LinkStatus (bytes is then emptied).
int32_t readModuleIoMap(ModuleHandle module, uint32_t offset, uint32_t count, std::vector<uint8_t>& bytes);

inline constexpr int kScreenWidthPixels = 100;
inline constexpr int kScreenHeightPixels = 64;

struct BrickScreen {
    int32_t status = 0;           // 0 when read, else a negative LinkStatus
    std::vector<uint8_t> pixels;  // row by row from the top left, 1 for a dark pixel, 0 for light
};
// What the brick's display shows now.
BrickScreen readBrickScreen(BrickHandle brick);
