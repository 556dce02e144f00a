// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a black-and-white picture as a greyscale PNG file with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes pixels (row by row from the top left, 1 dark, 0 light) as an 8-bit greyscale PNG,
// each pixel drawn as a scale x scale square. The file appears only once it is whole: it is
// written beside the target and renamed over it, so an existing file is replaced by a complete
// picture or not at all. False with an English reason in *error.
bool writePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int widthPixels,
                  int heightPixels, int scale, std::string* error);
