// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting paths into folder and name. A leading double quote and a "|" come from paths that
// were once handed over quoted or with arguments attached; both rules are kept for any caller.
#include "app/path_parts.h"

#include <string_view>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view withoutLeadingQuote(const std::string& path) {
    std::string_view text(path);
    if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

std::string namePartOf(const std::string& path) {
    std::string_view text = withoutLeadingQuote(path);
    for (size_t pos = text.size(); pos > 0; --pos) {
        if (isSeparator(text[pos - 1])) {
            text.remove_prefix(pos);
            break;
        }
    }
    return std::string(text.substr(0, text.find('"')));
}

std::string folderPartOf(const std::string& path) {
    std::string_view text = withoutLeadingQuote(path);
    text = text.substr(0, text.find('|'));
    for (size_t pos = text.size(); pos > 0; --pos) {
        if (isSeparator(text[pos - 1])) {
            return std::string(text.substr(0, pos));
        }
    }
    return {};
}
