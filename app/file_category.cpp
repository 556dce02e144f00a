// SPDX-License-Identifier: GPL-3.0-or-later
// The extension rule of brick file names. The scan runs backwards so that only the last dot
// counts, and it stops at a path separator so that a dot in a folder name is not taken for one.
#include "app/file_category.h"

#include <string_view>

namespace {

std::string_view extensionOf(const std::string& name) {
    for (size_t pos = name.size(); pos > 0; --pos) {
        const char c = name[pos - 1];
        if (c == '\\' || c == '/') {
            return {};
        }
        if (c == '.') {
            std::string_view rest(name);
            rest.remove_prefix(pos);
            return rest.substr(0, rest.find('"'));
        }
    }
    return {};
}

}  // namespace

FileCategory fileCategoryOf(const std::string& name) {
    const std::string_view extension = extensionOf(name);
    if (extension == "rso" || extension == "rmd") {
        return FileCategory::Sound;
    }
    if (extension == "rdt") {
        return FileCategory::Data;
    }
    if (extension == "ric" || extension == "rbm") {
        return FileCategory::Graphic;
    }
    if (extension == "rxe" || extension == "sys" || extension == "rtm" || extension == "rpg") {
        return FileCategory::Program;
    }
    return FileCategory::Other;
}

const char* categoryNodeText(FileCategory category) {
    switch (category) {
        case FileCategory::Sound:
            return "Sounds";
        case FileCategory::Program:
            return "Programme";
        case FileCategory::Graphic:
            return "Grafiken";
        case FileCategory::Data:
            return "Daten";
        case FileCategory::Other:
            break;
    }
    return "Anderes";
}
