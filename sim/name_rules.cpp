// SPDX-License-Identifier: GPL-3.0-or-later
// Name comparison and name patterns of the simulated brick.
#include "name_rules.h"

namespace nxtsim {

namespace {

// Decides whether a stored name fits a given one. The NamePattern constructor uppercases the text
// once and sorts it into a kind, trimming it to the part to compare; matches uppercases the
// candidate and applies that kind's test. matchesSearchPattern builds a pattern for a single
// comparison.
constexpr size_t kContainedCharacters = 4;  // ".ext" of "*.ext"

}  // namespace

std::string upperAscii(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return upperAscii(a) == upperAscii(b);
}

NamePattern::NamePattern(const std::string& given) : kind_(Kind::Exact), text_(upperAscii(given)) {
    // Tested first because "*.*" also contains both of the shorter patterns looked for below.
    if (text_.find("*.*") != std::string::npos) {
        kind_ = Kind::Everything;
    } else if (text_.find(".*") != std::string::npos) {
        kind_ = Kind::Prefix;
        // The dot stays: "ab.*" becomes "AB.", which fits "ab.rxe" but not "abc.rxe".
        text_.pop_back();
    } else if (text_.find("*.") != std::string::npos) {
        // Taken from the second character on, wherever the '*' stands: the firmware assumes
        // the pattern starts with it.
        kind_ = Kind::Contains;
        // "*.rxe" becomes ".RXE", while "a*.rso" becomes "*.RS", star included.
        text_ = text_.substr(1, kContainedCharacters);
    }
}

bool NamePattern::matches(const std::string& name) const {
    const std::string n = upperAscii(name);
    switch (kind_) {
        case Kind::Everything:
            return true;
        case Kind::Prefix:
            // A name shorter than the prefix compares unequal.
            return n.compare(0, text_.size(), text_) == 0;
        case Kind::Contains:
            return n.find(text_) != std::string::npos;
        case Kind::Exact:
            return n == text_;
    }
    return false;
}

bool matchesSearchPattern(const std::string& pattern, const std::string& name) {
    return NamePattern(pattern).matches(name);
}

bool isLinearFileName(const std::string& name) {
    const std::string n = upperAscii(name);
    return n.find(".RXE") != std::string::npos || n.find(".SYS") != std::string::npos ||
           n.find(".RTM") != std::string::npos;
}

}  // namespace nxtsim
