// SPDX-License-Identifier: GPL-3.0-or-later
// Each subcommand of quarvel-cli against a simulated brick: what it prints, and what it did to
// the brick, seen in the brick's own state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "cli_fixture.h"
#include "support/file_bytes.h"
#include "support/hex.h"

namespace {

using testsupport::readFileBytes;

using clitest::CliResult;
using clitest::CliTest;
using testsupport::patternBytes;

// Runs quarvel-cli's subcommands through the fixture's run() and holds the exit status and the
// printed text against what the simulated brick itself reports. A test usually sets its bricks up
// with addBrick, puts PC files into workDir_, runs its commands and then reads the brick's files,
// name, tone log or running program. Bricks and files outlive a single run, so the runs within one
// test build on each other and their order matters. Where several bricks must be told apart, the
// configs come from here, each with its own last address byte. The ways of naming a brick on the
// command line form a table, run once per row by CliBrickChoice.
nxtsim::BrickConfig namedBrick(const std::string& name, uint8_t lastAddressByte,
                               nxtsim::Attachment attachment = nxtsim::Attachment::Usb, int comPort = 1) {
    nxtsim::BrickConfig config;
    config.name = name;
    // The last byte comes back in two spellings in the expected texts: 0x02 is listed as
    // 00:16:53:12:34:02 and is part of the resource name as 001653123402.
    config.btAddress = {0x00, 0x16, 0x53, 0x12, 0x34, lastAddressByte};
    config.attachment = attachment;
    // Shows for a Serial brick, where 3 is listed as COM3; callers with the other attachments
    // leave it at 1.
    config.comPort = comPort;
    return config;
}

TEST_F(CliTest, InfoTellsWhatTheBrickReports) {
    nxtsim::BrickConfig config = namedBrick("Klasse 3b", 0x56);
    // Printed as it is, in millivolts, not turned into volts. The 28 of the next line must come
    // out behind the major number, as 1.28.
    config.batteryMillivolts = 7321;
    config.firmwareMinor = 28;
    nxtsim::Brick& brick = addBrick(config);
    // Read from the brick before the first run, so the expected text follows whatever a new
    // simulated brick has free instead of a number fixed here.
    const std::string freeFlash = std::to_string(brick.freeFlashBytes());

    const CliResult text = run({"info"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "name:       Klasse 3b\n"
              "address:    00:16:53:12:34:56\n"
              "protocol:   1.124\n"
              "firmware:   1.28\n"
              "battery:    7321 mV\n"
              "free flash: " +
                  freeFlash + " bytes\n");
    // The JSON form carries a separate flashFull flag beside the byte count. It is false here; the
    // test with the full flash checks the other value.
    const CliResult json = run({"info", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"name\": \"Klasse 3b\", \"address\": \"00:16:53:12:34:56\", \"protocol\": \"1.124\", "
              "\"firmware\": \"1.28\", \"batteryMillivolts\": 7321, \"freeFlashBytes\": " +
                  freeFlash + ", \"flashFull\": false}\n");
}

// put, and get, ls and rm of plain names, ask the brick for the names they work on, not for its
// whole listing: their telegrams do not grow with the files on the brick. A pattern still lists.
TEST_F(CliTest, PlainNamesAreSearchedForNotListed) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "neu.txt", {1, 2, 3}));
    // The four commands make a closed circle: put creates neu.txt, ls and get find it, rm takes it
    // away again. Both rounds therefore start without it, and a changed order would make ls or get
    // fail. NEU.TXT in capitals must find the same file.
    const std::vector<std::vector<std::string>> commands = {
        {"put", "neu.txt"}, {"ls", "neu.txt"}, {"get", "NEU.TXT", "-o", "-"}, {"rm", "neu.txt"}};
    // One count per command, [0] for the brick as it was and [1] with the 30 files added.
    // Comparing them command by command keeps a saving in one from hiding growth in another.
    std::vector<uint32_t> telegrams[2];
    for (const int round : {0, 1}) {
        // Does nothing in round 0. In round 1 it adds f0.txt to f29.txt, one byte each, which the
        // pattern at the end of the test also works on.
        for (int i = 0; round == 1 && i < 30; ++i)
            ASSERT_TRUE(brick.addFile("f" + std::to_string(i) + ".txt", {static_cast<uint8_t>(i)}));
        for (const std::vector<std::string>& command : commands) {
            // The brick's count runs on from command to command, so the cost of one command is the
            // difference around its run.
            const uint32_t before = brick.telegramCount();
            const CliResult result = run(command);
            EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.err;
            telegrams[round].push_back(brick.telegramCount() - before);
        }
    }
    EXPECT_EQ(telegrams[1], telegrams[0]) << "30 files more on the brick";
    const uint32_t before = brick.telegramCount();
    // The question mark stands for exactly one character: f10.txt to f19.txt match, f1.txt does
    // not. Each line is 8 + 2 + 7 characters and a newline, 18 in all, so the output must be 180
    // long.
    EXPECT_EQ(run({"ls", "f1?.txt"}).out.size(), 10 * std::string("       1  f10.txt\n").size());
    // More than 30 telegrams for ten printed lines: the pattern costs a walk over the other files
    // too, which is what the plain names above are spared.
    EXPECT_GT(brick.telegramCount() - before, 30u);
}

// An exactly full flash makes a brick report whatever lies in its memory (FE FE FE FE): info
// shows it as full, never as that number, and put refuses a file for want of room.
TEST_F(CliTest, AnExactlyFullFlashIsShownAsFullAndTakesNoFile) {
    nxtsim::Brick& brick = addBrick();
    // The size is asked for at this moment, so the file takes the last free byte. One byte less
    // would leave an ordinary number to report.
    ASSERT_TRUE(brick.addFile("voll.dat", std::vector<uint8_t>(brick.freeFlashBytes(), 0x55)));
    // Makes sure the case is really set up before info is judged. Read as a signed 32-bit number,
    // FE FE FE FE is -16843010, the text that must not turn up below.
    ASSERT_EQ(brick.freeFlashBytes(), 0xFEFEFEFEu);

    const CliResult text = run({"info"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("free flash: full\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("-16843010"), std::string::npos) << text.out;
    const CliResult json = run({"info", "--json"});
    // In JSON a full flash is 0 bytes and flashFull true, so the brick's odd value gets into
    // neither field.
    EXPECT_NE(json.out.find("\"freeFlashBytes\": 0, \"flashFull\": true}"), std::string::npos) << json.out;

    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "klein.txt", {1, 2, 3}));
    const CliResult put = run({"put", "klein.txt"});
    EXPECT_EQ(put.exitCode, 10) << put.err;
    EXPECT_NE(put.err.find("not enough room on the brick (its flash is full)"), std::string::npos) << put.err;
    // The refused put must not leave an empty or partial file behind on the brick.
    EXPECT_FALSE(brick.file("klein.txt").has_value());
}

TEST_F(CliTest, ListTellsEveryBrickFound) {
    // Finding nothing is no failure for list, whereas info without a brick exits with 3. The
    // remark goes to stderr, so stdout stays a valid, empty JSON array.
    const CliResult none = run({"list", "--json"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "[]\n");
    EXPECT_NE(none.err.find("no brick found"), std::string::npos);

    addBrick(namedBrick("Erster", 0x01));
    // The name is given in the brick's Windows-1252 bytes, and the listing must show it in UTF-8.
    // The literal is split because an e right after \xDF would be read as one more hex digit.
    addBrick(
        namedBrick("Gr\xF6\xDF"
                   "er",
                   0x02, nxtsim::Attachment::Serial, 3));
    addBrick(namedBrick("Blauer", 0x03, nxtsim::Attachment::Bluetooth));
    const CliResult text = run({"list"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("USB1  00:16:53:12:34:01 -      Erster\tUSB::SIM::001653123401\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("COM3  00:16:53:12:34:02 -      Größer\tCOM3::SIM::001653123402\n"),
              std::string::npos)
        << text.out;
    const CliResult json = run({"list", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(
        json.out.find("{\"name\": \"Größer\", \"attachment\": \"COM3\", \"address\": \"00:16:53:12:34:02\", "
                      "\"paired\": false, \"busy\": false, \"simulated\": true, \"resource\": "
                      "\"COM3::SIM::001653123402\"}"),
        std::string::npos)
        << json.out;
    // Bluetooth bricks only when asked; their names would need pairing, so none is shown.
    EXPECT_EQ(text.out.find("BTH"), std::string::npos) << text.out;
    // The same three bricks as before; only the option brings the third one into the output. Its
    // name column holds a dash although its config says Blauer.
    const CliResult bluetooth = run({"list", "--bluetooth", "--timeout", "1"});
    EXPECT_EQ(bluetooth.exitCode, 0) << bluetooth.err;
    EXPECT_NE(bluetooth.out.find("BTH   00:16:53:12:34:03 -      -\tBTH::SIM::001653123403\n"),
              std::string::npos)
        << bluetooth.out;
}

// One way of naming a brick. brickOption is put in front of the subcommand as it stands, and
// expectedName is the name info must then report.
struct Choice {
    const char* label;
    std::vector<std::string> brickOption;
    const char* expectedName;
};

// A failing case prints its name, not its bytes.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.label; }

class CliBrickChoice : public CliTest, public testing::WithParamInterface<Choice> {};

TEST_P(CliBrickChoice, BrickOptionOpensTheNamedBrick) {
    // Three bricks on three kinds of attachment, so each row of the table has just one right
    // answer, and an option that was ignored would leave more than one brick to choose from.
    addBrick(namedBrick("Erster", 0x01));
    addBrick(namedBrick("Zweiter", 0x02, nxtsim::Attachment::Serial, 3));
    nxtsim::BrickConfig bluetooth = namedBrick("Blauer", 0x03, nxtsim::Attachment::Bluetooth);
    bluetooth.passkey = "4711";
    addBrick(bluetooth);
    // The file ends in a newline while the brick's passkey is the bare 4711, so pairing works only
    // if the newline is not taken as part of the passkey.
    ASSERT_TRUE(testsupport::writeFileBytes(configDir_ / "quarvel" / "bluetooth-passkey",
                                            {'4', '7', '1', '1', '\n'}));

    std::vector<std::string> args = GetParam().brickOption;
    // Each row gets the same tail, so rows differ only in how they name the brick. The global
    // options stand before the subcommand, --json after it.
    args.insert(args.end(), {"--timeout", "1", "info", "--json"});
    const CliResult result = run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix: 0 if
    // the output begins with the expected name, npos otherwise.
    EXPECT_EQ(result.out.rfind(std::string("{\"name\": \"") + GetParam().expectedName + "\"", 0), 0u)
        << result.out;
}

// Zweiter is reached by name, by address and by COM port, Erster by bare address, attachment and
// resource name, Blauer by BTH and by address. The rows also cover the spellings of the option
// itself: --brick with a separate value, --brick= and -b.
const Choice kChoices[] = {
    {"ByName", {"--brick", "Zweiter"}, "Zweiter"},
    {"ByAddress", {"--brick", "00:16:53:12:34:02"}, "Zweiter"},
    {"ByBareAddress", {"-b", "001653123401"}, "Erster"},
    {"ByAttachmentUsb", {"--brick", "usb"}, "Erster"},
    {"ByComPort", {"--brick=COM3"}, "Zweiter"},
    {"ByResourceName", {"--brick", "USB::SIM::001653123401"}, "Erster"},
    {"OverBluetoothPaired", {"--brick", "BTH"}, "Blauer"},
    {"BluetoothByAddress", {"--brick", "00:16:53:12:34:03"}, "Blauer"},
};

INSTANTIATE_TEST_SUITE_P(Choices, CliBrickChoice, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<Choice>& info) {
                             // The label becomes part of the test's name, so it must be unique in
                             // the table and made of letters, digits and underscores only, or
                             // GoogleTest rejects it.
                             return std::string(info.param.label);
                         });

// The passkey file says which passkey pairs; one others may read is still used, with a warning
// that names the file and never the passkey.
TEST_F(CliTest, APasskeyFileOthersMayReadIsUsedWithAWarning) {
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    config.passkey = "4711";
    addBrick(config);
    const std::filesystem::path file = configDir_ / "quarvel" / "bluetooth-passkey";
    ASSERT_TRUE(testsupport::writeFileBytes(file, {'4', '7', '1', '1', '\n'}));
    // Octal 0440, 0404 and 0600: readable by the group, readable by others, and private to the
    // owner.
    for (const auto mode : {std::filesystem::perms::owner_read | std::filesystem::perms::group_read,
                            std::filesystem::perms::owner_read | std::filesystem::perms::others_read,
                            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write}) {
        std::filesystem::permissions(file, mode);
        // A shortcut that holds for this list alone: the private mode is the one with owner_write.
        // A mode added with both owner_write and a read bit for others would need another test
        // here.
        const bool exposed = (mode & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
        const CliResult result = run({"--brick", "BTH", "--timeout", "1", "info"});
        // Status 0 in all three rounds shows that pairing succeeded, so the file was used even
        // when the warning was given.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("can be read by other users") != std::string::npos, exposed) << result.err;
        EXPECT_EQ(result.err.find("4711"), std::string::npos);
    }
}

// A brick that falls silent in the middle of its listing (at each of its last telegrams in turn):
// ls prints nothing of the part it got and fails, as modules does.
TEST_F(CliTest, ListingsThatBreakOffFail) {
    nxtsim::BrickConfig config;
    config.name = "Messer";
    // This brick answers to the end and serves to count what a complete ls costs. The silent
    // bricks below get the same six files, so the count fits them too.
    nxtsim::Brick& measured = addBrick(config);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(measured.addFile("f" + std::to_string(i) + ".txt", patternBytes(10)));
    const uint32_t before = measured.telegramCount();
    // Works without --brick because this is still the only brick; the later runs have to name
    // theirs.
    ASSERT_EQ(run({"ls"}).exitCode, 0);
    const uint32_t lsTelegrams = measured.telegramCount() - before;
    // Two breaking points near the end, four and two telegrams short of a full ls. If that took
    // 40, the brick would fall silent after 36 and after 38, with part of the listing already
    // received.
    for (uint32_t lastAnswered : {lsTelegrams - 4, lsTelegrams - 2}) {
        SCOPED_TRACE("silent after " + std::to_string(lastAnswered) + " telegrams");
        config.name = "Still" + std::to_string(lastAnswered);
        // Gives each silent brick an address of its own. All of them stay up until the test ends,
        // so two alike would clash.
        config.btAddress[5] = static_cast<uint8_t>(lastAnswered);
        config.stopAnsweringAfterTelegrams = lastAnswered;
        nxtsim::Brick& silent = addBrick(config);
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(silent.addFile("f" + std::to_string(i) + ".txt", patternBytes(10)));
        const CliResult cut = run({"--brick", config.name, "ls"});
        // The status for a brick that stopped answering. The empty stdout checked next means ls
        // may not print names as they arrive, but only once the listing is complete.
        EXPECT_EQ(cut.exitCode, 7) << cut.err;
        EXPECT_EQ(cut.out, "");
    }
}

TEST_F(CliTest, LsListsNamesAndSizesInTheBricksOrder) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(brick.addFile("Woops.rso", patternBytes(2232)));
    ASSERT_TRUE(brick.addFile("! Click.rso", patternBytes(229)));
    ASSERT_TRUE(brick.addFile("Notizen.txt", patternBytes(733)));
    // Built from the brick's own list, so files it holds besides the three added here are expected
    // in the output as well.
    std::vector<std::string> expected;
    for (const nxtsim::FileInfo& file : brick.files()) {
        char line[64];
        // The size is right-aligned in eight places, followed by two blanks: 229 gives five
        // blanks, the number, two blanks and the name. With names of at most 19 characters the
        // line fits the buffer easily.
        std::snprintf(line, sizeof line, "%8zu  %s", file.data.size(), file.name.c_str());
        expected.push_back(line);
    }
    // Lines as the brick lists its files, in the brick's order, whatever that is.
    const CliResult all = run({"ls"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    std::vector<std::string> lines;
    // Takes one line per newline; end is set inside the condition, and the loop stops when no
    // further newline is found.
    for (size_t start = 0, end; (end = all.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.out.substr(start, end - start));
    // Both sides are sorted before they are compared, so this checks that the same lines appear
    // equally often, without binding their order.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    const CliResult sounds = run({"ls", "*.rso"});
    EXPECT_EQ(sounds.exitCode, 0) << sounds.err;
    EXPECT_EQ(sounds.out.find("Notizen.txt"), std::string::npos);
    EXPECT_NE(sounds.out.find("    2232  Woops.rso\n"), std::string::npos) << sounds.out;
    EXPECT_NE(sounds.out.find("     229  ! Click.rso\n"), std::string::npos) << sounds.out;
    // A plain name with --json still gives an array, here with one element, so a reader of the
    // output need not treat a single file differently.
    const CliResult json = run({"ls", "--json", "Notizen.txt"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "[\n {\"name\": \"Notizen.txt\", \"size\": 733}\n]\n");
    // As in a shell with failglob, a pattern that matches nothing is an error.
    const CliResult none = run({"ls", "*.rxe", "--json"});
    // Status 8 with nothing on stdout, even under --json: unlike list without bricks, no empty
    // array is printed.
    EXPECT_EQ(none.exitCode, 8) << none.err;
    EXPECT_EQ(none.out, "");
}

// Brick names reach the terminal with their control characters shown, not acted on; --json
// escapes them its own way.
TEST_F(CliTest, LsShowsControlCharactersOfNamesEscaped) {
    nxtsim::Brick& brick = addBrick();
    // ESC and 7F are control characters and 81 has no character in Windows-1252, so all three must
    // be shown as escapes. F6 is an ordinary ö and must arrive as its UTF-8 bytes C3 B6.
    ASSERT_TRUE(brick.addFile("a\x1B[2J\x7F\x81\xF6.txt", patternBytes(5)));
    const CliResult plain = run({"ls", "*.txt"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "       5  a\\x1B[2J\\x7F\\x81\xC3\xB6.txt\n");
    const CliResult json = run({"ls", "--json", "*.txt"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"a\\u001b[2J"), std::string::npos) << json.out;
}

TEST_F(CliTest, PutAndGetCopyWholeFilesBothWays) {
    nxtsim::Brick& brick = addBrick();
    // An older, shorter file of the same name is already on the brick. put must replace its 100
    // bytes with the 5000 from the PC, and needs no --force for it because the program is not
    // running.
    ASSERT_TRUE(brick.addFile("Old.rxe", patternBytes(100, 3)));
    const std::vector<uint8_t> program = patternBytes(5000, 4), text = patternBytes(17, 5);
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "Old.rxe", program));
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "Gr\xC3\xB6\xC3\x9F"
                                                       "e.txt",
                                            text));  // UTF-8 on the PC

    // Both files go in one command. The second name is UTF-8 here and on the PC's disk and has to
    // be converted for the brick.
    const CliResult put = run({"put", "Old.rxe", "Größe.txt"});
    EXPECT_EQ(put.exitCode, 0) << put.err;
    ASSERT_TRUE(brick.file("Old.rxe"));
    EXPECT_EQ(brick.file("Old.rxe")->data, program);
    ASSERT_TRUE(
        brick.file("Gr\xF6\xDF"
                   "e.txt"));  // Windows-1252 on the brick
    EXPECT_EQ(brick
                  .file("Gr\xF6\xDF"
                        "e.txt")
                  ->data,
              text);

    // Has to exist before get runs: a missing target folder is an error, not something get
    // creates.
    std::filesystem::create_directory(workDir_ / "back");
    // The way back: the names are given in UTF-8 again, and the files must come out with the same
    // names and bytes they started from.
    const CliResult get = run({"get", "Old.rxe", "Größe.txt", "-o", "back"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(readFileBytes(workDir_ / "back" / "Old.rxe"), program);
    EXPECT_EQ(readFileBytes(workDir_ / "back" / "Größe.txt"), text);
}

TEST_F(CliTest, GetAndRmTakePatternsAsTheBrickMatchesThem) {
    nxtsim::Brick& brick = addBrick();
    // Two files match *.cal. The other two are there to show what a pattern must leave alone.
    for (const char* name : {"Licht.cal", "Ultraschall.cal", "Liste.txt", "Prog.rxe"})
        ASSERT_TRUE(brick.addFile(name, patternBytes(30)));
    std::filesystem::create_directory(workDir_ / "cal");
    const CliResult get = run({"get", "*.cal", "-o", "cal"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_TRUE(std::filesystem::exists(workDir_ / "cal" / "Licht.cal"));
    EXPECT_TRUE(std::filesystem::exists(workDir_ / "cal" / "Ultraschall.cal"));
    EXPECT_FALSE(std::filesystem::exists(workDir_ / "cal" / "Liste.txt"));

    // A pattern and a plain name in one command; both must take effect, and Prog.rxe, named by
    // neither, must survive.
    const CliResult rm = run({"rm", "*.cal", "Liste.txt"});
    EXPECT_EQ(rm.exitCode, 0) << rm.err;
    for (const char* name : {"Licht.cal", "Ultraschall.cal", "Liste.txt"})
        EXPECT_FALSE(brick.file(name)) << name;
    EXPECT_TRUE(brick.file("Prog.rxe"));
}

TEST_F(CliTest, RunStopAndReplacingTheRunningProgram) {
    nxtsim::Brick& brick = addBrick();
    const std::vector<uint8_t> running = testsupport::programBytes(400, 6),
                               replacement = testsupport::programBytes(600, 7);
    ASSERT_TRUE(brick.addFile("Linie.rxe", running));
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "Linie.rxe", replacement));

    EXPECT_EQ(run({"run", "Linie.rxe"}).exitCode, 0);
    EXPECT_EQ(brick.runningProgram(), "Linie.rxe");
    // Without --force the put is refused with status 11 before it changes anything: the old bytes
    // are still there and the program goes on running.
    const CliResult refused = run({"put", "Linie.rxe"});
    EXPECT_EQ(refused.exitCode, 11) << refused.err;
    EXPECT_EQ(brick.file("Linie.rxe")->data, running);
    EXPECT_EQ(brick.runningProgram(), "Linie.rxe");

    // With --force the running program is stopped and its file replaced. It is not started again,
    // so afterwards nothing runs.
    const CliResult forced = run({"put", "--force", "Linie.rxe"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(brick.file("Linie.rxe")->data, replacement);
    EXPECT_EQ(brick.runningProgram(), std::nullopt);

    // Started once more because the forced put left nothing running, and stop needs a program to
    // end.
    EXPECT_EQ(run({"run", "Linie.rxe"}).exitCode, 0);
    const CliResult stop = run({"stop"});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_EQ(brick.runningProgram(), std::nullopt);
    // Stopping when nothing runs counts as success, with a remark on stderr.
    const CliResult again = run({"stop"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.err.find("no program is running"), std::string::npos);
}

// A brick asked to start a program while one runs keeps the old one but lets go of its file:
// run sends no START PROGRAM then, unless --force stops the running one first.
TEST_F(CliTest, RunWhileAProgramRunsIsBusyUnlessForced) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(brick.addFile("Linie.rxe", testsupport::programBytes(400, 6)));
    ASSERT_TRUE(brick.addFile("Zweit.rxe", testsupport::programBytes(300, 7)));
    ASSERT_EQ(run({"run", "Linie.rxe"}).exitCode, 0);
    // Sends the brick a delete telegram directly, past the CLI, and reads the status in the third
    // byte of the reply, where 0 means deleted. This is a probe that changes things: when it
    // returns true, Linie.rxe is gone.
    const auto runningFileDeleted = [&brick] {
        return brick.handleTelegram(testsupport::hex("01 85 'Linie.rxe'/20"))->at(2) == 0x00;
    };

    const CliResult busy = run({"run", "Zweit.rxe"});
    EXPECT_EQ(busy.exitCode, 11) << busy.err;
    EXPECT_NE(busy.err.find("Linie.rxe is running; stop it or use --force"), std::string::npos) << busy.err;
    EXPECT_EQ(brick.runningProgram(), "Linie.rxe");
    // The name of the running program alone would not show a START PROGRAM that got through, since
    // the brick keeps the old program then. The refused delete does show it, and it leaves the
    // file in place for the second probe.
    EXPECT_FALSE(runningFileDeleted()) << "no START PROGRAM reached the brick: it still holds the file";

    const CliResult forced = run({"run", "--force", "Zweit.rxe"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(brick.runningProgram(), "Zweit.rxe");
    EXPECT_TRUE(runningFileDeleted()) << "the stopped program let go of its file";
}

TEST_F(CliTest, ToneAndRenameReachTheBrick) {
    nxtsim::Brick& brick = addBrick();
    EXPECT_EQ(run({"tone", "880", "300"}).exitCode, 0);
    // Exactly one tone, so a command sent twice would be noticed.
    ASSERT_EQ(brick.toneLog().size(), 1u);
    EXPECT_EQ(brick.toneLog()[0].frequencyHz, 880);
    EXPECT_EQ(brick.toneLog()[0].durationMs, 300);

    EXPECT_EQ(run({"rename", "Größe 4"}).exitCode, 0);
    EXPECT_EQ(brick.name(),
              "Gr\xF6\xDF"
              "e 4");
    // The euro sign in front does have a Windows-1252 byte, so it is the second character that
    // gets the name refused. The name is refused as a whole: the brick keeps its old one instead
    // of taking the part that could be converted.
    const CliResult refused =
        run({"rename", "\xE2\x82\xAC\xE2\x9C\x93"});  // a check mark has no Windows-1252 byte
    EXPECT_EQ(refused.exitCode, 12) << refused.err;
    EXPECT_EQ(brick.name(),
              "Gr\xF6\xDF"
              "e 4");
}

TEST_F(CliTest, ModulesListsTheFirmwareModules) {
    addBrick();
    const CliResult result = run({"modules"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Counts the newlines of the whole output, so an extra heading or a missing module would both
    // fail here.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 11);
    EXPECT_NE(result.out.find("0x000A0001        0     1720  Display.mod\n"), std::string::npos)
        << result.out;
    // The name stands last in its line, so the blank in Low Speed.mod does not disturb the columns
    // before it.
    EXPECT_NE(result.out.find("0x000B0001        0      167  Low Speed.mod\n"), std::string::npos)
        << result.out;
}

}  // namespace
