// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG encoder over libpng, with its error path through setjmp as libpng requires (no C++
// object with a destructor lives across the jump), and the replace-by-rename of the file.
#include "png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// Scales a one-value-per-pixel picture up in memory, encodes it into a temporary file in the
// target's folder and renames that over the target. writePngFile owns the buffers, the descriptor
// and the clean-up; encode only drives libpng on the open stream and reports success or failure.
// Flush, sync and close must all succeed before the rename.
constexpr png_byte kDark = 0x00, kLight = 0xFF;

// Encodes into an open stream; false when libpng failed.
bool encode(FILE* stream, const png_byte* const* rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in any call below jumps back here with a nonzero value. png and info are set
    // before this point and not changed after it, so both are still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// "pics/a.png" with process 123 and attempt 0 gives "pics/.a.png.123-0.tmp". Staying in the same
// folder keeps the later rename within one file system.
std::string temporaryPathBeside(const std::string& path, int attempt) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

}  // namespace

bool writePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int widthPixels,
                  int heightPixels, int scale, std::string* error) {
    const int width = widthPixels * scale, height = heightPixels * scale;
    std::vector<png_byte> image(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Integer division maps each output pixel to its source: at scale 3, columns 6 to 8 all read
    // source column 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[static_cast<size_t>(y) * width + x] =
                pixels[(y / scale) * widthPixels + x / scale] ? kDark : kLight;
    // These pointers lead into image, which must not be resized before encode is done.
    std::vector<const png_byte*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = image.data() + static_cast<size_t>(y) * width;

    std::string temporary;
    int fd = -1;
    // O_EXCL refuses a name that exists, so only EEXIST is worth another attempt; any other error
    // would come back under the next name too.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryPathBeside(path, attempt);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        unlink(temporary.c_str());
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // All three steps run even after a failure, so the stream and its descriptor are closed in
    // every case.
    const bool encoded = encode(stream, rows.data(), width, height);
    const bool flushed = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    const bool closed = std::fclose(stream) == 0;
    if (!encoded || !flushed || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int reason = errno;
        unlink(temporary.c_str());
        *error = path + ": " + (encoded ? std::strerror(reason) : "the PNG could not be encoded");
        return false;
    }
    return true;
}
