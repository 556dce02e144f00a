// SPDX-License-Identifier: GPL-3.0-or-later
// Hex text and bytes.
#include "support/hex.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

int digitValue(char c, const std::string& text) {
    // The cast matters: passing a negative char to the character class functions is undefined.
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
        throw std::invalid_argument("not a hex digit in: " + text);
    }
    // For 'b' this gives 'B' - 'A' + 10 = 11.
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
}

}  // namespace

std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text[i] == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) throw std::invalid_argument("unclosed quote in: " + text);
            std::string field = text.substr(i + 1, close - i - 1);
            i = close + 1;
            if (i < text.size() && text[i] == '/') {
                size_t end = i + 1;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
                // The resize pads or cuts: 'a.txt'/20 becomes 5 characters and 15 NULs, 'abc'/2
                // becomes "ab". A slash without digits makes stoul throw std::invalid_argument as
                // well.
                field.resize(std::stoul(text.substr(i + 1, end - i - 1)), '\0');
                i = end;
            }
            bytes.insert(bytes.end(), field.begin(), field.end());
        } else {
            // Checked before text[i + 1] is read. The two digits of a byte must be adjacent, so "0
            // 1" throws in digitValue at the space.
            if (i + 1 >= text.size()) throw std::invalid_argument("odd number of hex digits: " + text);
            bytes.push_back(
                static_cast<uint8_t>(digitValue(text[i], text) * 16 + digitValue(text[i + 1], text)));
            i += 2;
        }
    }
    return bytes;
}

std::vector<uint8_t> hexPadded(const std::string& text, size_t length) {
    std::vector<uint8_t> bytes = hex(text);
    // This also cuts: text that gives more than `length` bytes loses its tail.
    bytes.resize(length, 0);
    return bytes;
}

std::string toHex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The space comes before each byte but the first, so none trails. The buffer holds exactly
        // a space, two digits and the NUL.
        std::snprintf(piece, sizeof piece, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += piece;
    }
    return text;
}

}  // namespace testsupport
