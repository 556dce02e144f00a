// SPDX-License-Identifier: GPL-3.0-or-later
// decodePng: one PNG file held in memory to an 8-bit RGBA bitmap, through libpng. libpng reports
// errors by longjmp; the jump lands in decodeInto, which is written so that nothing with a
// destructor lives in the frames it skips, and a damaged file ends as a plain nullopt.
#include "resources.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// Generous for icons, and small enough that a forged header cannot ask for a huge allocation.
constexpr png_uint_32 kMaxSidePixels = 4096;
constexpr size_t kSignatureBytes = 8;
constexpr size_t kRgbaBytesPerPixel = 4;

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "file ends early");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// libpng's own handlers print to stderr; a damaged icon is not worth a message.
[[noreturn]] void abandonDecode(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

void ignoreWarning(png_structp, png_const_charp) {}

// Every transformation that brings any PNG to 8-bit RGBA; libpng applies them in its own order.
void requestRgba8(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if ((colourType & PNG_COLOR_MASK_ALPHA) == 0)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// All libpng calls live here. The bitmap and the row table belong to the caller, so a longjmp
// back into this frame leaves them to be destroyed normally.
bool decodeInto(MemoryReader& reader, IconBitmap& bitmap, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, abandonDecode, ignoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_set_sig_bytes(png, kSignatureBytes);
    png_set_user_limits(png, kMaxSidePixels, kMaxSidePixels);
    // A bad CRC anywhere, ancillary chunks included, means the data was damaged.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);

    png_read_info(png, info);
    requestRgba8(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = size_t{width} * kRgbaBytesPerPixel;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row layout");

    bitmap.width = static_cast<int>(width);
    bitmap.height = static_cast<int>(height);
    bitmap.rgba.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = bitmap.rgba.data() + y * rowBytes;
    png_read_image(png, rows.data());
    // Reads on to IEND, so a file cut short behind the image data is refused as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<IconBitmap> decodePng(std::span<const uint8_t> png) {
    if (png.size() < kSignatureBytes || png_sig_cmp(png.data(), 0, kSignatureBytes) != 0) return std::nullopt;
    MemoryReader reader{png.data(), png.size(), kSignatureBytes};
    IconBitmap bitmap;
    std::vector<png_bytep> rows;
    if (!decodeInto(reader, bitmap, rows)) return std::nullopt;
    return bitmap;
}
