// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's conversion between the program's 8-bit Windows-1252 text and the UTF-8 Qt speaks:
// the link's one code page, with '?' for what a shown text cannot hold.
#include "link/code_page.h"
#include "ui/ui.h"

namespace ui {

std::string windows1252ToUtf8(const std::string& text) { return codepage::utf8FromWindows1252(text); }

std::string utf8ToWindows1252(const std::string& text) {
    return codepage::windows1252FromUtf8OrQuestionMarks(text);
}

}  // namespace ui
