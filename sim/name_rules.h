// How the brick compares and classifies names: ASCII-only case folding (the firmware uppercases
// both sides and keeps the stored case), the search patterns of FIND FIRST and REQUEST FIRST
// MODULE, and the extensions that make a file linear.
#pragma once

#include <string>

namespace nxtsim {

inline constexpr size_t kMaxFileNameLength = 19;

std::string upperAscii(const std::string& text);
bool sameNameIgnoringCase(const std::string& a, const std::string& b);
// "*.*" matches all, "name.*" a prefix, "*.ext" a suffix; anything else the exact name.
bool matchesSearchPattern(const std::string& pattern, const std::string& name);
// Names containing .RXE, .SYS or .RTM anywhere (any case): programs and system files, which the
// brick stores linearly.
bool isLinearFileName(const std::string& name);

}  // namespace nxtsim
