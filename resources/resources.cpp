// SPDX-License-Identifier: GPL-3.0-or-later
// The public view of the embedded data (icon files, window icon, text block) and the table of
// decoded icons that lives from loadIcons to freeIcons.
#include "resources.h"

#include "embedded_data.h"

#include <array>

namespace {

constexpr std::array<int, embedded::kIconCount> kImageNumbers = {0, 1, 2, 3, 4, 5, 6, 15, 16, 17};
constexpr size_t kInterfaceTextCount = 48;

// The decoded icons, by position in kImageNumbers. Written only at start-up and shut-down.
std::array<std::optional<IconBitmap>, embedded::kIconCount> gIcons;

// Position of an image number in kImageNumbers, or -1 when the number is not used.
int slotOf(int imageNumber) {
    for (size_t slot = 0; slot < kImageNumbers.size(); ++slot)
        if (kImageNumbers[slot] == imageNumber) return static_cast<int>(slot);
    return -1;
}

std::span<const uint8_t> piece(size_t index) {
    const size_t begin = embedded::kPieceOffsets[index];
    const size_t end =
        index < embedded::kIconCount ? embedded::kPieceOffsets[index + 1] : embedded::kIconsAndTextsSize;
    return {embedded::kIconsAndTexts + begin, end - begin};
}

}  // namespace

std::span<const uint8_t> iconPng(int imageNumber) {
    const int slot = slotOf(imageNumber);
    if (slot < 0) return {};
    return piece(static_cast<size_t>(slot));
}

std::span<const uint8_t> windowIconPng() { return {embedded::kWindowIcon, embedded::kWindowIconSize}; }

std::span<const uint8_t> interfaceTextBlock() { return piece(embedded::kIconCount); }

bool loadIcons() {
    bool allDecoded = true;
    for (size_t slot = 0; slot < kImageNumbers.size(); ++slot) {
        gIcons[slot] = decodePng(piece(slot));
        allDecoded = allDecoded && gIcons[slot].has_value();
    }
    return allDecoded;
}

const IconBitmap* iconBitmap(int imageNumber) {
    const int slot = slotOf(imageNumber);
    if (slot < 0 || !gIcons[static_cast<size_t>(slot)]) return nullptr;
    return &*gIcons[static_cast<size_t>(slot)];
}

void freeIcons() {
    for (auto& icon : gIcons) icon.reset();
}

std::vector<std::string> loadInterfaceTexts() {
    const std::span<const uint8_t> block = interfaceTextBlock();
    std::vector<std::string> texts;
    texts.reserve(kInterfaceTextCount);
    std::string current;
    for (const uint8_t byte : block) {
        if (byte == 0) {
            texts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(byte));
        }
    }
    // The block ends with a terminator; bytes behind the last one would be no complete entry.
    return texts;
}
