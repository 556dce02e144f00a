// SPDX-License-Identifier: GPL-3.0-or-later
// The application's pure rules as tables of cases: the name and folder parts of a path for both
// separators, the category of a brick file name, the strict conversion of names between the
// brick's Windows-1252 and the PC's UTF-8, and the remedy line of a failed connection.
#include <gtest/gtest.h>

#include <ostream>

#include "app/connection_failure_texts.h"
#include "app/file_category.h"
#include "app/path_parts.h"
#include "app/text_encoding.h"

namespace {

// One row of the table: a path and the two parts expected of it. The parts need not add up to the
// path, because quotes and whatever a "|" cuts off drop out: "/a/b|/c/d" gives "d" and "/a/".
struct PathCase {
    std::string path;
    std::string namePart;
    std::string folderPart;
};

// A failing case prints its name, not its bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class PathParts : public testing::TestWithParam<PathCase> {};

// Both functions get the same path but are checked separately, since they do not always split at
// the same place: for "x|/c/d" the name is "d", found behind the "|", while the folder is empty.
TEST_P(PathParts, SplitsAtTheLastSeparator) {
    EXPECT_EQ(namePartOf(GetParam().path), GetParam().namePart);
    EXPECT_EQ(folderPartOf(GetParam().path), GetParam().folderPart);
}

// Whichever separator comes last decides, so "C:\a/b\c.txt" splits at the backslash after "b". The
// folder keeps its closing separator, a path that ends in one has an empty name, and a path
// without one has an empty folder. A quote further in, as in /a/b"c/d.txt, stays in the folder
// part.
INSTANTIATE_TEST_SUITE_P(
    BothSeparators, PathParts,
    testing::Values(PathCase{"C:\\work\\prog.rxe", "prog.rxe", "C:\\work\\"},
                    PathCase{"/home/user/Prog.RXE", "Prog.RXE", "/home/user/"},
                    PathCase{"/home/user/dir/", "", "/home/user/dir/"}, PathCase{"C:\\a\\", "", "C:\\a\\"},
                    PathCase{"C:\\a/b\\c.txt", "c.txt", "C:\\a/b\\"}, PathCase{"/a\\b/c", "c", "/a\\b/"},
                    PathCase{"song.rso", "song.rso", ""}, PathCase{"", "", ""}, PathCase{"/", "", "/"},
                    // A leading quote is skipped; the name ends at the next one.
                    PathCase{"\"C:\\a\\b.txt\"", "b.txt", "C:\\a\\"}, PathCase{"\"b.txt\" rest", "b.txt", ""},
                    PathCase{"/a/b\"c/d.txt", "d.txt", "/a/b\"c/"},
                    // The folder part looks no further than a "|".
                    PathCase{"/a/b|/c/d", "d", "/a/"}, PathCase{"x|/c/d", "d", ""}));

struct CategoryCase {
    std::string name;
    FileCategory category;
};

// Only the text after the last dot counts, compared whole and with its case: "a.bak.rso" is a
// sound, while "a.rso.bak", "a.rsox", "a.rs" and "PROG.RXE" fall to Other. A quote ends the name,
// and a dot in a folder name is not an extension, so "dir.rso/file" is Other too.
TEST(FileCategoryOf, SortsByTheLastExtensionExactly) {
    const std::vector<CategoryCase> cases = {
        {"song.rso", FileCategory::Sound},
        {"a.rmd", FileCategory::Sound},
        {".rso", FileCategory::Sound},
        {"a.bak.rso", FileCategory::Sound},
        {"log.rdt", FileCategory::Data},
        {"pic.ric", FileCategory::Graphic},
        {"pic.rbm", FileCategory::Graphic},
        {"prog.rxe", FileCategory::Program},
        {"a.sys", FileCategory::Program},
        {"a.rtm", FileCategory::Program},
        {"a.rpg", FileCategory::Program},
        {"PROG.RXE", FileCategory::Other},
        {"a.Rso", FileCategory::Other},
        {"a.rso.bak", FileCategory::Other},
        {"readme", FileCategory::Other},
        {"", FileCategory::Other},
        {"a.", FileCategory::Other},
        {"a.rsox", FileCategory::Other},
        {"a.rs", FileCategory::Other},
        {"a.rso\"x", FileCategory::Sound},
        {"dir.rso/file", FileCategory::Other},
        {"dir.rso\\file", FileCategory::Other},
        {"dir\\file.rxe", FileCategory::Program},
    };
    for (const CategoryCase& c : cases) {
        EXPECT_EQ(fileCategoryOf(c.name), c.category) << c.name;
    }
}

// The order is part of the rule, not just the set of texts: the vectors are compared element by
// element, so a moved, missing or additional category fails.
TEST(CategoryNodes, AreInTreeOrderWithTheirGermanTexts) {
    std::vector<std::string> texts;
    for (FileCategory category : kTreeCategoryOrder) {
        texts.push_back(categoryNodeText(category));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Sounds", "Programme", "Grafiken", "Daten", "Anderes"}));
}

// The conversion is strict: a name with one character that does not fit yields no name at all
// instead of a substitute. That is why "a?b.txt" is a row, since a question mark must count as an
// ordinary character and not as a sign of failure.
TEST(NameConversion, PcNamesBecomeBrickNamesOnlyWhenWindows1252HasThem) {
    struct Case {
        std::string utf8;
        // nullopt stands for a name the brick cannot hold, which an empty string could not be told
        // apart from an empty name.
        std::optional<std::string> windows1252;
    };
    const std::vector<Case> cases = {
        {"prog.rxe", "prog.rxe"},
        {"T\xC3\xB6ne.rso", "T\xF6ne.rso"},      // ö
        {"\xE2\x82\xAC.rdt", "\x80.rdt"},        // €
        {"a?b.txt", "a?b.txt"},                  // a real question mark stays
        {"\xE6\x97\xA5.txt", std::nullopt},      // a CJK character
        {"\xF0\x9F\x98\x80.rso", std::nullopt},  // outside the BMP
        {"bad\xC3.txt", std::nullopt},           // truncated sequence
        {"bad\xFF.txt", std::nullopt},           // not UTF-8 at all
        {"\xC0\xAF.txt", std::nullopt},          // overlong "/"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brickNameFromPcName(c.utf8), c.windows1252) << c.utf8;
    }
}

// The round trip covers the bytes 1 to 255, including those to which Windows-1252 assigns no
// character, such as 0x81. They must survive as well, or a file with such a name could be listed
// but not addressed again.
TEST(NameConversion, EveryBrickNameHasAPcNameThatConvertsBack) {
    std::string everyByte;
    // The counter is an int because a byte-sized one would wrap before reaching 256. Zero is left
    // out, so the string holds 255 bytes.
    for (int byte = 1; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    EXPECT_EQ(pcNameFromBrickName("T\xF6ne.rso"), "T\xC3\xB6ne.rso");
    EXPECT_EQ(brickNameFromPcName(pcNameFromBrickName(everyByte)), everyByte);
}

// Each cause names its remedy for the attachment asked for; what has no remedy adds no line.
TEST(ConnectFailureLine, NamesTheRemedyForTheWayTheBrickWasAsked) {
    const struct {
        ConnectFailure failure;
        PortSelector selector;
        std::string mentions;  // empty: no line at all
    } cases[] = {
        {ConnectFailure::None, 0, ""},
        {ConnectFailure::Other, 0, ""},
        {ConnectFailure::AccessDenied, 0, "udev-Regel 70-quarvel-nxt.rules"},
        {ConnectFailure::AccessDenied, 0, "Gruppe plugdev"},
        {ConnectFailure::AccessDenied, 3, "/dev/rfcomm2"},
        {ConnectFailure::AccessDenied, 3, "Gruppe dialout"},
        {ConnectFailure::SocketOfAnotherUser, 0, "nxt-sim als dieser Benutzer starten"},
        {ConnectFailure::NoBrickFound, 8, "sudo rfcomm bind 7 <Bluetooth-Adresse>\" als COM8"},
        {ConnectFailure::NoBrickFound, 0, "Kein NXT am USB"},
        {ConnectFailure::NoBrickFound, -1, "Bluetooth einschalten"},
        {ConnectFailure::FirmwareUpdateMode, 0, "USB 03eb:6124"},
        {ConnectFailure::BluetoothUnavailable, -1, "systemctl start bluetooth"},
        {ConnectFailure::NoBluetoothAdapter, -1, "Kein Bluetooth-Adapter"},
        {ConnectFailure::BluetoothAdapterOff, -1, "bluetoothctl power on"},
        {ConnectFailure::PasskeyRefused, -1, "~/.config/quarvel/bluetooth-passkey"},
        {ConnectFailure::PairingNotConfirmed, -1, "orangen Taste"},
        {ConnectFailure::Unreachable, -1, "Reichweite"},
        {ConnectFailure::NoAnswer, 0, "aus- und wieder einschalten"},
    };
    for (const auto& c : cases) {
        const std::string line = connectFailureLine(c.failure, c.selector);
        SCOPED_TRACE(line);
        if (c.mentions.empty()) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_NE(line.find(c.mentions), std::string::npos);
            EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
        }
    }
}

}  // namespace
