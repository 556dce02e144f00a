// Name comparison and search patterns of the simulated brick.
#include "name_rules.h"

namespace nxtsim {

std::string upperAscii(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return upperAscii(a) == upperAscii(b);
}

bool matchesSearchPattern(const std::string& pattern, const std::string& name) {
    const std::string p = upperAscii(pattern), n = upperAscii(name);
    if (p == "*.*") return true;
    if (!p.empty() && p.front() == '*') {
        const std::string suffix = p.substr(1);
        return n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    if (!p.empty() && p.back() == '*') {
        const std::string prefix = p.substr(0, p.size() - 1);
        return n.compare(0, prefix.size(), prefix) == 0;
    }
    return p == n;
}

bool isLinearFileName(const std::string& name) {
    const std::string n = upperAscii(name);
    return n.find(".RXE") != std::string::npos || n.find(".SYS") != std::string::npos ||
           n.find(".RTM") != std::string::npos;
}

}  // namespace nxtsim
