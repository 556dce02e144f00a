// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers shared by the link's sources, and the test of a brick name as a PC file name that
// link_text.h declares for everyone.
#include "detail/link_text.h"

#include <cstring>

#include "link_connection.h"
#include "link_files.h"

namespace linkdetail {

std::string textFromNameBuffer(const NameBuffer& buffer) {
    return std::string(buffer, strnlen(buffer, NXT_NAME_BUFFER_SIZE - 1));
}

std::string statusText(int32_t status) { return std::to_string(clampStatus(status)); }

bool holdsZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace linkdetail

bool brickNameFitsPcFile(const std::string& brickName) {
    if (brickName.empty() || brickName == "." || brickName == "..") return false;
    for (const char c : brickName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '/' || c == '\\') return false;
        // Windows-1252 leaves these five codes unassigned; converted, they are C1 controls.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) return false;
    }
    return true;
}

namespace linkdetail {

bool isPlainPcFileName(const std::string& pcPath) {
    const size_t slash = pcPath.rfind('/');
    const std::string name = slash == std::string::npos ? pcPath : pcPath.substr(slash + 1);
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F || byte == '"') return false;
        // U+0080..U+009F in UTF-8: C2 80 .. C2 9F.
        if (byte == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

}  // namespace linkdetail
