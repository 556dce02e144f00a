// SPDX-License-Identifier: GPL-3.0-or-later
// Text between the shell (UTF-8) and the brick (Windows-1252, one byte a character), brick text
// made harmless for a terminal, and JSON string literals for --json output.
#pragma once

#include <optional>
#include <string>

// The Windows-1252 form of UTF-8 text; nothing when the text is not valid UTF-8 or holds a
// character the brick's code page lacks.
std::optional<std::string> brickTextFromUtf8(const std::string& utf8);
// The UTF-8 form of brick text; every byte has one (link/code_page.h).
std::string utf8FromBrickText(const std::string& brickText);

// UTF-8 text with every control character (U+0000..U+001F, U+007F, U+0080..U+009F) shown as
// \xNN, for lines a terminal prints: a name from the brick could otherwise move the cursor,
// recolour the screen or answer on the user's behalf.
std::string terminalText(const std::string& utf8);

// A JSON string literal, quotes included, of UTF-8 text.
std::string jsonString(const std::string& utf8);
