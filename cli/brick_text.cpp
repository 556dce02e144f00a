// The code-page conversions through the C library's iconv, so no table of our own is needed.
#include "brick_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kBrickCodePage = "WINDOWS-1252";

// The whole text converted, or nothing when iconv stops at a byte it cannot convert.
std::optional<std::string> convert(const char* to, const char* from, const std::string& text) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // iconv wants a pointer to non-const input, hence the copy.
    std::string input = text;
    // Four bytes for each input byte is more than either direction needs, so iconv cannot run out
    // of room; the extra 4 keep the buffer from being empty for empty text.
    std::vector<char> output(text.size() * 4 + 4);
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    // outLeft is the unused room, so the difference is the length written: for C3 A9 the buffer
    // has 12 bytes, 11 stay free and one byte is returned.
    return std::string(output.data(), output.size() - outLeft);
}

bool isUnassigned1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

}  // namespace

std::optional<std::string> brickTextFromUtf8(const std::string& utf8) {
    return convert(kBrickCodePage, "UTF-8", utf8);
}

// Collects bytes the code page knows into runs for iconv and writes the unassigned ones itself.
// The bytes 41 81 42 become "A", then C2 81, then "B".
std::string utf8FromBrickText(const std::string& brickText) {
    std::string utf8;
    std::string run;
    auto flush = [&]() {
        if (run.empty()) return;
        // If iconv is unavailable or refuses the run, each of its bytes becomes one question mark.
        utf8 += convert("UTF-8", kBrickCodePage, run).value_or(std::string(run.size(), '?'));
        run.clear();
    };
    for (char c : brickText) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnassigned1252(byte)) {
            // The run collected so far must go out first, or the text would change order.
            flush();
            // U+0080 to U+00BF are C2 followed by the same byte in UTF-8, so 0x81 becomes C2 81.
            utf8 += static_cast<char>(0xC2);
            utf8 += static_cast<char>(byte);
        } else {
            run += c;
        }
    }
    // Converts what followed the last unassigned byte, which is the whole text when there was
    // none.
    flush();
    return utf8;
}

std::string terminalText(const std::string& utf8) {
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        unsigned control = 0x100;  // none
        if (byte < 0x20 || byte == 0x7F) control = byte;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8; a lone byte of that range continues
        // another character.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            control = next;
            // Both bytes make one character, so the second is skipped: C2 85 is shown as \x85
            // once.
            ++i;
        }
        if (control < 0x100) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", control);
            shown += escaped;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

// Bytes from 0x80 up pass through unchanged, so the literal is valid UTF-8 only if the text was.
std::string jsonString(const std::string& utf8) {
    std::string literal = "\"";
    for (char c : utf8) {
        switch (c) {
            case '"':
                literal += "\\\"";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            default:
                // Without the cast, a signed char would make bytes from 0x80 up negative, and they
                // would be escaped as controls.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    literal += escaped;
                } else {
                    literal += c;
                }
        }
    }
    return literal + "\"";
}
