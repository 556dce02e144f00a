// Wire bytes written as hex text in tests ("04 01 9C"), and back for failure messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> fromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string piece;
    while (in >> piece) bytes.push_back(static_cast<uint8_t>(std::stoul(piece, nullptr, 16)));
    return bytes;
}

inline std::string toHex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(piece, sizeof piece, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += piece;
    }
    return text;
}

// `hex` followed by zero bytes up to `length`.
inline std::vector<uint8_t> fromHexPadded(const std::string& text, size_t length) {
    std::vector<uint8_t> bytes = fromHex(text);
    bytes.resize(length, 0);
    return bytes;
}
