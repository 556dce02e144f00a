// SPDX-License-Identifier: GPL-3.0-or-later
// The kind of a brick file, told by its extension, and the node text under which the brick file
// tree lists each kind. Pure: used by the content view and by the Play command.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class FileCategory : int32_t {
    Other = 0,
    Sound = 1,
    Data = 2,
    Graphic = 3,
    Program = 4,
};

// Sorts an 8-bit file name by the text behind its last dot (up to a double quote). Extensions are
// compared byte for byte with the lower-case ones, so "PROG.RXE" is Other; a name whose last
// dot lies before a path separator has no extension.
FileCategory fileCategoryOf(const std::string& name);

// The order of the category nodes in the brick file tree (not the numeric order).
constexpr std::array<FileCategory, 5> kTreeCategoryOrder = {
    FileCategory::Sound, FileCategory::Program, FileCategory::Graphic,
    FileCategory::Data,  FileCategory::Other,
};

// "Sounds", "Programme", "Grafiken", "Daten", "Anderes".
const char* categoryNodeText(FileCategory category);
