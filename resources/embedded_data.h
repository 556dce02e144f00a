// SPDX-License-Identifier: GPL-3.0-or-later
// The raw bytes that the build compiles into the program (the source is generated from the files
// in this folder by embed_resources.cmake). Private to this library: resources.h gives the
// public view of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace embedded {

inline constexpr size_t kIconCount = 10;

// The ten icon PNGs in image-number order (0 to 6, 15 to 17), back to back, then the interface
// text block. kPieceOffsets[i] is where icon i starts; kPieceOffsets[kIconCount] is where the
// text block starts, and it runs to kIconsAndTextsSize.
extern const uint8_t kIconsAndTexts[];
extern const size_t kIconsAndTextsSize;
extern const size_t kPieceOffsets[kIconCount + 1];

extern const uint8_t kWindowIcon[];
extern const size_t kWindowIconSize;

}  // namespace embedded
