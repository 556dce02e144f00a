// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's display: READ IO MAP of the display module's screen buffer, in the
// chunks a USB telegram allows, gives the home screen packed as the firmware packs its screen
// (8 bands of 8 rows, a byte a column, lowest bit on top), with the brick's current name.
#include <gtest/gtest.h>

#include <algorithm>

#include "display_picture.h"
#include "sim_brick.h"

namespace {

constexpr size_t kScreenBytes = 800;

// The normal screen as READ IO MAP of module 0x000A0001 delivers it, unpacked into rows of pixels
// here, on its own.
std::vector<uint8_t> readScreen(nxtsim::Brick& brick) {
    std::vector<uint8_t> bands;
    for (size_t offset = 0; offset < kScreenBytes; offset += 55) {
        const auto count = static_cast<uint16_t>(std::min<size_t>(55, kScreenBytes - offset));
        const auto at = static_cast<uint16_t>(nxtsim::kNormalScreenOffset + offset);
        const std::vector<uint8_t> telegram = {0x01,
                                               0x94,
                                               0x01,
                                               0x00,
                                               0x0A,
                                               0x00,
                                               static_cast<uint8_t>(at),
                                               static_cast<uint8_t>(at >> 8),
                                               static_cast<uint8_t>(count),
                                               0x00};
        const auto reply = brick.handleTelegram(telegram);
        EXPECT_TRUE(reply && reply->size() == 9u + count && (*reply)[2] == 0x00);
        if (!reply || reply->size() != 9u + count) return {};
        bands.insert(bands.end(), reply->begin() + 9, reply->end());
    }
    std::vector<uint8_t> pixels(100 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 100; ++x) pixels[y * 100 + x] = (bands[(y / 8) * 100 + x] >> (y % 8)) & 1;
    return pixels;
}

TEST(DisplayPicture, ReadIoMapGivesTheHomeScreenWithTheBricksName) {
    nxtsim::BrickConfig config;
    config.name = "Klasse 5";
    nxtsim::Brick brick(config);
    const std::vector<uint8_t> expected = nxtsim::homeScreenPixels("Klasse 5");
    EXPECT_EQ(readScreen(brick), expected);
    // A picture at all: dark pixels in the status line and the full-width rule below it.
    EXPECT_GT(std::count(expected.begin(), expected.begin() + 100 * 9, 1), 20);
    EXPECT_TRUE(std::all_of(expected.begin() + 100 * 9, expected.begin() + 100 * 10,
                            [](uint8_t p) { return p == 1; }));

    const std::vector<uint8_t> rename = {0x01, 0x98, 'N', 'e', 'u', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(brick.handleTelegram(rename));
    EXPECT_EQ(readScreen(brick), nxtsim::homeScreenPixels("Neu"));
    EXPECT_NE(nxtsim::homeScreenPixels("Neu"), expected);
}

TEST(DisplayPicture, LettersShowInCapitalsAndUnknownCharactersAsABox) {
    EXPECT_EQ(nxtsim::homeScreenPixels("nxt"), nxtsim::homeScreenPixels("NXT"));
    EXPECT_NE(nxtsim::homeScreenPixels("N\xF6T"), nxtsim::homeScreenPixels("N T"));
    EXPECT_EQ(nxtsim::homeScreenPixels("N\xF6T"), nxtsim::homeScreenPixels("N\xE4T"));
}

}  // namespace
