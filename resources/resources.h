// SPDX-License-Identifier: GPL-3.0-or-later
// The program's built-in data: the ten 16x16 button icons (image numbers 0 to 6 and 15 to 17),
// the 32x32 window icon and the block of 48 interface texts, all compiled into the binary, plus
// the libpng decoder that turns the icons into RGBA bitmaps once at start-up. The decoded icons
// are held here between `loadIcons` and `freeIcons`; nothing else is kept. Not thread-safe:
// loading and freeing belong to the main thread's start-up and shut-down.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A decoded image: width * height pixels of 4 bytes each (red, green, blue, alpha), 8 bits per
// sample, rows top-down, no padding between rows. Samples are as stored in the file: no gamma
// correction and no premultiplied alpha.
struct IconBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes the ten embedded icons in the order 0, 1, 2, 3, 4, 5, 6, 15, 16, 17 and keeps the
// bitmaps, replacing any kept before. An icon that does not decode is simply absent. Returns
// true when all ten decoded.
bool loadIcons();

// The kept bitmap of one icon; nullptr for an unused image number, before `loadIcons`, after
// `freeIcons`, or when that icon failed to decode. Valid until the next `loadIcons`/`freeIcons`.
const IconBitmap* iconBitmap(int imageNumber);

// Drops every kept bitmap.
void freeIcons();

// Decodes one PNG held in memory into an RGBA bitmap, whatever its colour type and bit depth
// (grey is expanded to colour, 16-bit samples are cut to 8, a missing alpha channel becomes
// opaque). A damaged file (bad signature, bad CRC, truncated, missing IEND, unreasonably large)
// gives nullopt; nothing is printed and nothing throws.
std::optional<IconBitmap> decodePng(std::span<const uint8_t> png);

// The embedded PNG file of one icon; empty for an unused image number.
std::span<const uint8_t> iconPng(int imageNumber);

// The embedded 32x32 window icon, a PNG file with an opaque RGB image.
std::span<const uint8_t> windowIconPng();

// The 48 zero-terminated Windows-1252 interface texts, back to back in entry order. In the
// program's data the block lies directly behind the last icon.
std::span<const uint8_t> interfaceTextBlock();

// Walks the text block once: entry i of the result is interface text i (48 entries), in
// Windows-1252 bytes, without the terminator.
std::vector<std::string> loadInterfaceTexts();
