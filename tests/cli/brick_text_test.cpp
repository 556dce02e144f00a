// SPDX-License-Identifier: GPL-3.0-or-later
// The window and quarvel-cli turn brick names into PC names and back through the link's one code
// page: every name, the five bytes Windows-1252 leaves unassigned among them, gives both the same
// answer, so a file one of them moves the other moves too.
#include "app/text_encoding.h"
#include "cli/brick_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowAndCommandLine, ANameWithByte0x81GivesTheSameAnswer) {
    const std::string brickName = "Ton\x81.rso";
    const std::string pcName = "Ton\xC2\x81.rso";
    EXPECT_EQ(pcNameFromBrickName(brickName), pcName);
    EXPECT_EQ(utf8FromBrickText(brickName), pcName);
    EXPECT_EQ(brickNameFromPcName(pcName), brickName);
    EXPECT_EQ(brickTextFromUtf8(pcName), brickName);
}

TEST(WindowAndCommandLine, EveryByteAndEveryRefusalAgree) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string brickName(1, static_cast<char>(byte));
        const std::string pcName = pcNameFromBrickName(brickName);
        EXPECT_EQ(utf8FromBrickText(brickName), pcName) << "byte " << byte;
        EXPECT_EQ(brickTextFromUtf8(pcName), brickNameFromPcName(pcName)) << "byte " << byte;
    }
    for (const std::string refused : {"\xE4\xB8\xAD.txt", "a\xC3", "\xC0\xAF.txt", "\xED\xA0\x80"}) {
        EXPECT_EQ(brickNameFromPcName(refused), std::nullopt) << refused;
        EXPECT_EQ(brickTextFromUtf8(refused), std::nullopt) << refused;
    }
}

}  // namespace
