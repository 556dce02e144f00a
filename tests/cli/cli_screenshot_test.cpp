// SPDX-License-Identifier: GPL-3.0-or-later
// screenshot: the PNG decoded with libpng shows, pixel for pixel, the picture the simulated
// brick's display holds, at the scale asked for.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <ostream>

#include "cli_fixture.h"
#include "support/file_bytes.h"
#include "display_picture.h"

namespace {

using testsupport::readFileBytes;

using clitest::CliResult;
using clitest::CliTest;

// Pixels lie row after row from the top with no padding, so the pixel at (x, y) is pixels[y *
// width + x]. The zero width and height of a default image mark a failed decode.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The PNG as 8-bit grey, or an empty image when it is no PNG of that kind.
GreyImage decodePng(const std::filesystem::path& path) {
    GreyImage image;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given above, libpng reports an error by jumping back to this line
    // with a nonzero value. This branch then frees both structs and closes the file. It returns a
    // fresh image because the local one may have been changed since setjmp, which leaves its value
    // unreliable after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return GreyImage{};
    }
    png_init_io(png, file);
    // No transformation is asked for, so the colour type and bit depth checked next are those
    // stored in the file; a palette or 1-bit picture ends as an empty image.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) == 8) {
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        // The rows belong to libpng and go away with the read struct, so they are copied out
        // before it is destroyed. In 8-bit grey one pixel is one byte, hence width bytes a row.
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < image.height; ++y)
            image.pixels.insert(image.pixels.end(), rows[y], rows[y] + image.width);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

struct ScreenshotCase {
    const char* label;
    int scale;
    const char* renameTo;   // nullptr: the brick keeps its name
    bool toStdout = false;  // "screenshot -"
};

// A failing case prints its name, not its bytes.
void PrintTo(const ScreenshotCase& c, std::ostream* os) { *os << c.label; }

class CliScreenshot : public CliTest, public testing::WithParamInterface<ScreenshotCase> {};

TEST_P(CliScreenshot, ThePngShowsTheBricksDisplay) {
    const ScreenshotCase& c = GetParam();
    nxtsim::BrickConfig config;
    config.name = "Klasse 7";
    nxtsim::Brick& brick = addBrick(config);
    if (c.renameTo) {
        ASSERT_EQ(run({"rename", c.renameTo}).exitCode, 0);
    }
    std::vector<std::string> args = {"screenshot", c.toStdout ? "-" : "shot.png"};
    // Scale 1 is asked for by leaving the option out, so that case checks the default as well.
    if (c.scale != 1) args.insert(args.end(), {"--scale", std::to_string(c.scale)});
    const CliResult result = run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The PNG taken from stdout is stored as shot.png, so both ways of output go through the same
    // decoding below. No file named "-" may appear.
    if (c.toStdout) {
        EXPECT_FALSE(std::filesystem::exists(workDir_ / "-"));
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "shot.png",
                                                std::vector<uint8_t>(result.out.begin(), result.out.end())));
    }

    const GreyImage image = decodePng(workDir_ / "shot.png");
    // Both sizes are asserted, not just expected, because the loop below takes its indexes into
    // the expected picture from them; a larger image would read past its end.
    ASSERT_EQ(image.width, nxtsim::kDisplayWidthPixels * c.scale);
    ASSERT_EQ(image.height, nxtsim::kDisplayHeightPixels * c.scale);
    const std::vector<uint8_t> expected = nxtsim::homeScreenPixels(brick.name());
    size_t wrongPixels = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Integer division maps each block of scale by scale image pixels to one display
            // pixel: at scale 3, image pixel (7, 4) is compared with display column 2, row 1.
            const bool dark = expected[(y / c.scale) * nxtsim::kDisplayWidthPixels + x / c.scale] != 0;
            // Wrong pixels are counted instead of checked one by one, so a bad picture gives one
            // failure and not thousands.
            if (image.pixels[static_cast<size_t>(y) * image.width + x] != (dark ? 0x00 : 0xFF)) ++wrongPixels;
        }
    EXPECT_EQ(wrongPixels, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, CliScreenshot,
                         testing::Values(ScreenshotCase{"AsIs", 1, nullptr},
                                         ScreenshotCase{"ScaledUp", 3, nullptr},
                                         ScreenshotCase{"AfterRename", 2, "Neuer Name"},
                                         ScreenshotCase{"ToStdout", 2, nullptr, true}),
                         [](const testing::TestParamInfo<ScreenshotCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(CliTest, AnExistingPictureIsReplacedOnlyByAWholeOne) {
    nxtsim::BrickConfig config;
    config.dropLinkAfterTelegrams = 3;  // the module search is found, the reading is cut
    addBrick(config);
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "shot.png", {'o', 'l', 'd'}));
    const CliResult cut = run({"screenshot", "shot.png"});
    EXPECT_EQ(cut.exitCode, 7) << cut.err;
    EXPECT_EQ(readFileBytes(workDir_ / "shot.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    const CliResult noFolder = run({"screenshot", "absent/shot.png"});
    EXPECT_NE(noFolder.exitCode, 0);
    // One entry means that only shot.png is there: neither failed run left a partial file or
    // created the absent folder.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(workDir_), std::filesystem::directory_iterator()),
        1);
}

}  // namespace
