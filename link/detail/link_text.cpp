// Text helpers shared by the link's sources.
#include "detail/link_text.h"

#include <cstring>

#include "link_connection.h"

namespace linkdetail {

std::string textFromNameBuffer(const NameBuffer& buffer) {
    return std::string(buffer, strnlen(buffer, NXT_NAME_BUFFER_SIZE - 1));
}

std::string statusText(int32_t status) { return std::to_string(clampStatus(status)); }

bool holdsZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace linkdetail
