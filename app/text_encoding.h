// SPDX-License-Identifier: GPL-3.0-or-later
// Where a brick file name (Windows-1252) becomes part of a PC path (UTF-8) and back. Unlike the
// widget layer's display conversion, which shows '?' for what it cannot convert, these refuse:
// a file must never be written or created under a name other than the one the user chose.
#pragma once

#include <optional>
#include <string>

// The Windows-1252 form of a UTF-8 name; nullopt when the text is not valid UTF-8 or holds a
// character that Windows-1252 lacks.
std::optional<std::string> brickNameFromPcName(const std::string& utf8Name);

// The UTF-8 form of a Windows-1252 name. Every byte has one (link/code_page.h), so this never
// fails.
std::string pcNameFromBrickName(const std::string& windows1252Name);
