// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's code page, Windows-1252, against UTF-8 (what Qt, the shell and the Linux file
// system speak): the one conversion the window, its widget layer and quarvel-cli all use, so that
// a brick name means the same text wherever it is shown or made into a PC path.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// The five bytes Windows-1252 leaves unassigned. Each stands for the C1 control of the same
// number (U+0081 ...), so that every byte string has a UTF-8 form and comes back from it whole.
inline constexpr std::array<uint8_t, 5> kUnassignedBytes = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// The UTF-8 form of Windows-1252 text; every byte has one, so this never fails.
std::string utf8FromWindows1252(std::string_view windows1252);

// The Windows-1252 form of UTF-8 text; nullopt when the text is not valid UTF-8 or holds a
// character the code page lacks. For names: a file must never be made under another name.
std::optional<std::string> windows1252FromUtf8(std::string_view utf8);

// The same, for text that is only shown: each character the code page lacks and each byte of a
// damaged UTF-8 sequence becomes '?', and the rest of the text is kept.
std::string windows1252FromUtf8OrQuestionMarks(std::string_view utf8);

}  // namespace codepage
