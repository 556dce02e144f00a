// SPDX-License-Identifier: GPL-3.0-or-later
// Wire bytes written as hex text in tests, and back for failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// "01 88" -> {0x01, 0x88}; white space between bytes is ignored. A quoted field 'text' stands
// for its characters, and 'text'/N for them NUL-padded to N bytes: "01 80 'a.txt'/20".
// Throws std::invalid_argument on a stray or odd digit, so a typing slip fails the test.
std::vector<uint8_t> hex(const std::string& text);
// `hex(text)` followed by zero bytes up to `length`.
std::vector<uint8_t> hexPadded(const std::string& text, size_t length);
// {0x01, 0x88} -> "01 88".
std::string toHex(const std::vector<uint8_t>& bytes);

}  // namespace testsupport
