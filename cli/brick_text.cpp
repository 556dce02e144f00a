// SPDX-License-Identifier: GPL-3.0-or-later
// Brick text through the link's one code page, shown safely on a terminal or written as JSON.
#include "brick_text.h"

#include <cstdio>

#include "link/code_page.h"

// Converts between UTF-8 and the brick's one-byte text by way of the codepage functions, and
// escapes UTF-8 for a terminal line or a JSON literal. Both escapers read UTF-8 byte by byte, so
// brick text has to go through utf8FromBrickText before it reaches them.
std::optional<std::string> brickTextFromUtf8(const std::string& utf8) {
    return codepage::windows1252FromUtf8(utf8);
}

std::string utf8FromBrickText(const std::string& brickText) {
    return codepage::utf8FromWindows1252(brickText);
}

std::string terminalText(const std::string& utf8) {
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The marker lies above any byte value, so a NUL byte (0) still counts as a control
        // character.
        unsigned control = 0x100;  // none
        if (byte < 0x20 || byte == 0x7F) control = byte;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8; a lone byte of that range continues
        // another character.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        // C2 9B comes out as the single escape \x9B, and the extra step of i keeps its second byte
        // from being copied as well.
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            control = next;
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
                // The cast matters where char is signed: the bytes of a non-ASCII character would
                // be negative there, pass as below 0x20 and be escaped one by one.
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
