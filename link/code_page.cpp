// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 differs from Latin-1 only in 0x80-0x9F, so one table of 32 code points covers the
// whole code page; the unassigned bytes of that range are filled in from their one list.
#include "code_page.h"

#include <algorithm>

namespace codepage {
namespace {

constexpr char32_t kFromTheUnassignedList = 0;

// Code points of the bytes 0x80 to 0x9F.
constexpr std::array<char32_t, 32> kHighRange = {
    0x20AC,
    kFromTheUnassignedList,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    kFromTheUnassignedList,
    0x017D,
    kFromTheUnassignedList,
    kFromTheUnassignedList,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    kFromTheUnassignedList,
    0x017E,
    0x0178,
};

constexpr bool isUnassigned(uint8_t byte) {
    return std::find(kUnassignedBytes.begin(), kUnassignedBytes.end(), byte) != kUnassignedBytes.end();
}

// The table and the list must name the same five places.
constexpr bool tableMatchesTheList() {
    for (size_t i = 0; i < kHighRange.size(); ++i) {
        if ((kHighRange[i] == kFromTheUnassignedList) != isUnassigned(static_cast<uint8_t>(0x80 + i))) {
            return false;
        }
    }
    return true;
}
static_assert(tableMatchesTheList());

constexpr char32_t codePointOfByte(uint8_t byte) {
    if (byte < 0x80 || byte > 0x9F || isUnassigned(byte)) {
        return byte;
    }
    return kHighRange[byte - 0x80];
}

// The Windows-1252 byte of a code point, or nullopt when the code page has none.
std::optional<char> byteOfCodePoint(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(codePoint);
    }
    if (codePoint <= 0x9F && isUnassigned(static_cast<uint8_t>(codePoint))) {
        return static_cast<char>(codePoint);
    }
    for (size_t i = 0; i < kHighRange.size(); ++i) {
        if (kHighRange[i] != kFromTheUnassignedList && kHighRange[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        // Every code point of the table lies below U+10000.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[pos], advancing pos. Overlong forms, surrogates and
// truncated or stray continuation bytes give nullopt and consume one byte, so a damaged
// sequence never swallows the text after it.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& pos) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    if (pos + length > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return codePoint;
}

}  // namespace

std::string utf8FromWindows1252(std::string_view windows1252) {
    std::string out;
    out.reserve(windows1252.size() + windows1252.size() / 4);
    for (char byte : windows1252) {
        appendUtf8(out, codePointOfByte(static_cast<uint8_t>(byte)));
    }
    return out;
}

std::optional<std::string> windows1252FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> codePoint = decodeUtf8(utf8, pos);
        const std::optional<char> byte = codePoint ? byteOfCodePoint(*codePoint) : std::nullopt;
        if (!byte) {
            return std::nullopt;
        }
        out += *byte;
    }
    return out;
}

std::string windows1252FromUtf8OrQuestionMarks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> codePoint = decodeUtf8(utf8, pos);
        out += codePoint ? byteOfCodePoint(*codePoint).value_or('?') : '?';
    }
    return out;
}

}  // namespace codepage
