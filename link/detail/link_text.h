// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers shared by the link's sources: names read from the driver's 256-byte buffers, the
// decimal text that stands for a failed text query, and the test for text the driver could not
// be handed whole.
#pragma once

#include <cstdint>
#include <string>

#include "nxt_driver.h"

namespace linkdetail {

using NameBuffer = char[NXT_NAME_BUFFER_SIZE];

// The buffer up to its first zero byte, at most 255 bytes.
std::string textFromNameBuffer(const NameBuffer& buffer);
// The decimal text of clampStatus(status): a minus sign and digits.
std::string statusText(int32_t status);
// A zero byte would end the text early on its way through the driver's C strings, so the
// driver would receive a different name than the caller gave.
bool holdsZeroByte(const std::string& text);
// The test of brickNameFitsPcFile (link_files.h), for the last part of a UTF-8 PC path: no C0 or
// C1 controls, no DEL, no quote.
bool isPlainPcFileName(const std::string& pcPath);

}  // namespace linkdetail
