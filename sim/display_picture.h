// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated brick's display shows, so that a screenshot has something to find: the
// brick's name in the status line, a separating rule, a menu line and the word "NXT-SIM", in a
// 5 by 7 pixel font of our own. The picture lives where the firmware keeps its normal screen,
// in the display module's IO map, so READ IO MAP reads it as it reads a real brick's display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware_modules.h"

namespace nxtsim {

inline constexpr int kDisplayWidthPixels = 100;
inline constexpr int kDisplayHeightPixels = 64;
// The normal screen in the display module's IO map: 8 bands of 8 rows, 100 bytes a band, one
// byte a column with its lowest bit the band's top row (offset 119 in firmware 1.29).
inline constexpr size_t kNormalScreenOffset = 119;

// The home screen of a brick of that name, row by row from the top left, 1 for a dark pixel.
// Letters show in capitals; a character the font lacks shows as a hollow box.
std::vector<uint8_t> homeScreenPixels(const std::string& brickName);

// Draws the home screen into the display module's IO map.
void showHomeScreen(FirmwareModules& modules, const std::string& brickName);

}  // namespace nxtsim
