// SPDX-License-Identifier: GPL-3.0-or-later
// Brick names and PC names through the link's one code page, strict in the direction that makes
// a brick name.
#include "app/text_encoding.h"

#include "link/code_page.h"

std::optional<std::string> brickNameFromPcName(const std::string& utf8Name) {
    return codepage::windows1252FromUtf8(utf8Name);
}

std::string pcNameFromBrickName(const std::string& windows1252Name) {
    return codepage::utf8FromWindows1252(windows1252Name);
}
