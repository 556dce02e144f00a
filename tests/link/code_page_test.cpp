// SPDX-License-Identifier: GPL-3.0-or-later
// The link's code page, Windows-1252 <-> UTF-8: the 0x80-0x9F range that differs from Latin-1,
// the unassigned bytes, characters the code page lacks and damaged UTF-8, refused where a name is
// made and shown as '?' where text is only shown.
#include "code_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct CodePageCase {
    std::string name;
    std::string windows1252;
    std::string utf8;
};

// A failing case names itself instead of printing its bytes.
void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.name; }

class CodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePage, ConvertsBothWays) {
    EXPECT_EQ(codepage::utf8FromWindows1252(GetParam().windows1252), GetParam().utf8);
    EXPECT_EQ(codepage::windows1252FromUtf8(GetParam().utf8), GetParam().windows1252);
    EXPECT_EQ(codepage::windows1252FromUtf8OrQuestionMarks(GetParam().utf8), GetParam().windows1252);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CodePage,
    ::testing::Values(CodePageCase{"OUmlaut", "T\xF6ne", "T\xC3\xB6ne"},                     // ö
                      CodePageCase{"Euro", "\x80", "\xE2\x82\xAC"},                          // €
                      CodePageCase{"SCaron", "\x8A\x9A", "\xC5\xA0\xC5\xA1"},                // Š š
                      CodePageCase{"YDiaeresis", "\x9F", "\xC5\xB8"},                        // Ÿ
                      CodePageCase{"EllipsisDash", "\x85\x96", "\xE2\x80\xA6\xE2\x80\x93"},  // … –
                      CodePageCase{"NameWith0x81", "Ton\x81.rso", "Ton\xC2\x81.rso"},
                      CodePageCase{"Unassigned", "\x81\x8D\x8F\x90\x9D",
                                   "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned
                      CodePageCase{"Latin1", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
                      CodePageCase{"Ascii", "plain", "plain"}, CodePageCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    EXPECT_EQ(codepage::windows1252FromUtf8(codepage::utf8FromWindows1252(all)), all);
}

TEST(CodePage, UnmappableAndDamagedUtf8AreRefusedForNamesAndQuestionMarksWhenShown) {
    const struct {
        std::string utf8;
        std::string windows1252;
    } cases[] = {
        {"\xE4\xB8\xAD", "?"},        // a CJK character
        {"\xF0\x9F\x99\x82x", "?x"},  // outside the BMP
        {"a\xC3", "a?"},              // truncated sequence at the end
        {"\xC3(", "?("},              // lead byte without continuation keeps the next char
        {"\xC0\xAF", "??"},           // overlong
        {"\xED\xA0\x80", "???"},      // surrogate
        {"\x80", "?"},                // stray continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codepage::windows1252FromUtf8OrQuestionMarks(c.utf8), c.windows1252) << c.utf8;
        EXPECT_EQ(codepage::windows1252FromUtf8(c.utf8), std::nullopt) << c.utf8;
    }
}

}  // namespace
