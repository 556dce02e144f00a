// SPDX-License-Identifier: GPL-3.0-or-later
// How the brick reads and compares the names it is given: ASCII-only case folding (the firmware
// uppercases both sides and keeps the stored case), and the patterns it makes of every name it
// looks up, be it a search (FIND FIRST, REQUEST FIRST MODULE) or a single file (OPEN READ, OPEN
// WRITE, DELETE, START PROGRAM, PLAY SOUND FILE); and the extensions that make a file linear.
#pragma once

#include <string>

namespace nxtsim {

inline constexpr size_t kMaxFileNameLength = 19;

std::string upperAscii(const std::string& text);
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

// The firmware's reading of a name, decided by the first rule that applies:
//   "*.*" anywhere       every name
//   ".*" anywhere        names that start with the given name minus its last character
//   "*." anywhere        names that contain the (up to) four characters after the first one
//   anything else        the exact name, case ignored ("*", "a*", "*a.rso" are plain names)
class NamePattern {
public:
    explicit NamePattern(const std::string& given);
    bool matches(const std::string& name) const;

private:
    enum class Kind { Everything, Prefix, Contains, Exact };
    Kind kind_;
    std::string text_;  // uppercased
};

bool matchesSearchPattern(const std::string& pattern, const std::string& name);
// Names containing .RXE, .SYS or .RTM anywhere (any case): programs and system files, which the
// brick stores linearly.
bool isLinearFileName(const std::string& name);

}  // namespace nxtsim
