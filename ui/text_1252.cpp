// Conversion between the program's 8-bit Windows-1252 text and UTF-8, the encoding Qt and the
// Linux file system speak. Only the range 0x80-0x9F differs from Latin-1, so one small table
// covers the whole code page.
#include "ui/ui.h"

#include <array>
#include <cstdint>

namespace ui {
namespace {

// Code points of the bytes 0x80 to 0x9F. The unassigned bytes keep their C1 control code point so
// that any byte string survives a round trip.
constexpr std::array<char32_t, 32> highControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t codePointOfByte(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return highControlRange[byte - 0x80];
    }
    return byte;
}

// The Windows-1252 byte of a code point, or '?' when the code page has none.
char byteOfCodePoint(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(codePoint);
    }
    for (size_t i = 0; i < highControlRange.size(); ++i) {
        if (highControlRange[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[pos], advancing pos. Overlong forms, surrogates and
// truncated or stray continuation bytes give an invalid marker and consume one byte, so a
// damaged sequence costs one '?' per bad byte and never swallows the text after it.
constexpr char32_t invalidSequence = 0xFFFFFFFF;

char32_t decodeUtf8(const std::string& text, size_t& pos) {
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
        return invalidSequence;
    }
    if (pos + length > text.size()) {
        ++pos;
        return invalidSequence;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return invalidSequence;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++pos;
        return invalidSequence;
    }
    pos += length;
    return codePoint;
}

}  // namespace

std::string windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char byte : text) {
        appendUtf8(out, codePointOfByte(static_cast<uint8_t>(byte)));
    }
    return out;
}

std::string utf8ToWindows1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t codePoint = decodeUtf8(text, pos);
        out += codePoint == invalidSequence ? '?' : byteOfCodePoint(codePoint);
    }
    return out;
}

}  // namespace ui
