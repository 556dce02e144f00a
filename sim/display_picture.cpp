// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen drawn pixel by pixel, and packed into the display module's screen buffer.
#include "display_picture.h"

#include <array>
#include <cctype>

namespace nxtsim {

namespace {

// Builds a fixed home screen around a brick name and stores it as one bit a pixel in the display
// module's IO map. homeScreenPixels draws battery, name, rule and two text lines on a fresh
// Canvas, which holds one byte a pixel, and takes the buffer out at the end. Text passes through
// glyphFor, which gives the rows of '#' and '.' for a character. showHomeScreen then folds each
// eight pixel rows into one band of bytes, so drawing code can work in plain x and y and leave the
// packing to that last step.
constexpr uint32_t kDisplayModuleId = 0x000A0001;
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = kGlyphWidth + 1;

// Each row must hold five characters: centredText reads columns 0 to 4 of all seven rows without
// looking for the string's end. A '#' sets a pixel, any other character leaves it blank.
struct Glyph {
    char character;
    std::array<const char*, kGlyphHeight> rows;
};

// Drawn for this simulator: capitals, digits and the punctuation a brick name commonly holds.
constexpr Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
};

constexpr std::array<const char*, kGlyphHeight> kMissingGlyph = {"#####", "#...#", "#...#", "#...#",
                                                                 "#...#", "#...#", "#####"};

// Searches the font from its start and returns a reference to constant data, so the result stays
// valid after the call. A name in a multi-byte encoding is looked up byte by byte, one glyph for
// each byte.
const std::array<const char*, kGlyphHeight>& glyphFor(char c) {
    // toupper is undefined for negative values other than EOF, and a plain char above 0x7F may be
    // negative, hence the detour through unsigned char.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kFont)
        if (glyph.character == upper) return glyph.rows;
    return kMissingGlyph;
}

class Canvas {
public:
    Canvas() : pixels_(kDisplayWidthPixels * kDisplayHeightPixels, 0) {}

    // Both coordinates are checked, not just the index: x = 100 at y = 0 would otherwise land on
    // column 0 of row 1. Callers may therefore draw partly outside the display.
    void set(int x, int y) {
        if (x >= 0 && x < kDisplayWidthPixels && y >= 0 && y < kDisplayHeightPixels)
            pixels_[y * kDisplayWidthPixels + x] = 1;
    }
    void horizontalLine(int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x) set(x, y);
    }
    void verticalLine(int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) set(x, y);
    }
    // The text centred between the columns `areaLeft` and `areaRight`, its top row at `top`;
    // what does not fit is cut off at the display's edge.
    void centredText(const std::string& text, int top, int areaLeft = 0,
                     int areaRight = kDisplayWidthPixels - 1) {
        // The last character needs no gap after it, hence the - 1: "NXT-SIM" is 7 * 6 - 1 = 41
        // pixels wide. The cast to int comes first so that the centring below can go negative for
        // long text.
        const int width = static_cast<int>(text.size()) * kGlyphAdvance - 1;
        // For "NXT-SIM" on the full width this gives (100 - 41) / 2 = 29. Text wider than its area
        // starts left of areaLeft, as only the display's edge cuts it off.
        int left = areaLeft + (areaRight - areaLeft + 1 - width) / 2;
        for (char c : text) {
            const auto& rows = glyphFor(c);
            for (int y = 0; y < kGlyphHeight; ++y)
                for (int x = 0; x < kGlyphWidth; ++x)
                    if (rows[y][x] == '#') set(left + x, top + y);
            left += kGlyphAdvance;
        }
    }
    // Must be the last call on a canvas: the buffer is moved out, and set() would then index
    // storage that is gone.
    std::vector<uint8_t> take() { return std::move(pixels_); }

private:
    std::vector<uint8_t> pixels_;
};

// A battery at the status line's left end, two of its three bars full.
constexpr int kBatteryRight = 8;

// The outline fills columns 0 to 7 and rows 1 to 7, with the contact at column 8. Bars stand at
// columns 2 and 4, and the place of the third, column 6, stays blank.
void drawBattery(Canvas& canvas) {
    canvas.horizontalLine(0, kBatteryRight - 1, 1);
    canvas.horizontalLine(0, kBatteryRight - 1, 7);
    canvas.verticalLine(0, 1, 7);
    canvas.verticalLine(kBatteryRight - 1, 1, 7);
    canvas.verticalLine(kBatteryRight, 3, 5);
    canvas.verticalLine(2, 3, 5);
    canvas.verticalLine(4, 3, 5);
}

}  // namespace

std::vector<uint8_t> homeScreenPixels(const std::string& brickName) {
    Canvas canvas;
    drawBattery(canvas);
    // The name gets columns 9 to 99, 91 pixels. Fifteen characters take 89 and start at column 10;
    // sixteen take 95, start at column 7 and so run into the battery. Its rows 1 to 7 stay clear
    // of the rule at row 9.
    canvas.centredText(brickName, 1, kBatteryRight + 1);
    canvas.horizontalLine(0, kDisplayWidthPixels - 1, 9);
    canvas.centredText("< MY FILES >", 28);
    canvas.centredText("NXT-SIM", 52);
    return canvas.take();
}

void showHomeScreen(FirmwareModules& modules, const std::string& brickName) {
    FirmwareModule* display = modules.byId(kDisplayModuleId);
    // With no display module there is nothing to draw into, and the call ends without a report.
    if (!display) return;
    const std::vector<uint8_t> pixels = homeScreenPixels(brickName);
    for (int band = 0; band < kDisplayHeightPixels / 8; ++band) {
        for (int x = 0; x < kDisplayWidthPixels; ++x) {
            // Each byte is built from zero and then assigned, so whatever the screen held before
            // is fully replaced. Column 0 of band 0 crosses the battery's left side, rows 1 to 7,
            // and becomes 0xFE.
            uint8_t column = 0;
            for (int row = 0; row < 8; ++row)
                if (pixels[(band * 8 + row) * kDisplayWidthPixels + x])
                    column |= static_cast<uint8_t>(1u << row);
            // The IO map must reach at least index 119 + 7 * 100 + 99 = 918. The rule at row 9 is
            // band 1, bit 1, so it shows as 0x02 in bytes 219 to 318.
            display->ioMap[kNormalScreenOffset + band * kDisplayWidthPixels + x] = column;
        }
    }
}

}  // namespace nxtsim
