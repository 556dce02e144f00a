// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli's exit statuses: one table row per kind of failure, each run against the bricks
// its situation needs, with the exit code and the English message it must give.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>

#include "cli_fixture.h"
#include "support/file_bytes.h"
#include "support/foreign_listener.h"

namespace {

using clitest::CliTest;
using clitest::startProgramOn;
using testsupport::patternBytes;

// Runs quarvel-cli once for each row of a table and compares its exit status and a piece of its
// stderr with what the row says. prepare() first turns the row's situation into bricks, files on
// them and files on the PC; then the row's arguments are passed on unchanged. A new situation
// therefore needs a value here and a case in prepare(). The tests after the table cover what a row
// cannot set up: a full disk, a socket served by another user, and options that work without a
// brick.
enum class Situation {
    NoBrick,
    OneBrick,
    TwoBricks,
    DropsLink,
    RunningProgram,
    BluetoothBrick,
    StaleSocket,
    OddNames,
    ScatteredFlash
};

struct ExitCase {
    const char* label;
    Situation situation;
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // a part of stderr
};

// A failing case prints its name, not its bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.label; }

// Deletes a file by a telegram given straight to the brick, without the CLI. The 22 bytes are two
// command bytes and a 20-byte name field, filled with zeros beforehand so that the name is
// terminated. A name may therefore have at most 19 characters; f113.bin uses 8.
void deleteOn(nxtsim::Brick& brick, const std::string& name) {
    std::vector<uint8_t> telegram(22, 0);
    telegram[0] = 0x01;
    telegram[1] = 0x85;
    std::copy(name.begin(), name.end(), telegram.begin() + 2);
    const auto reply = brick.handleTelegram(telegram);
    // The length is checked before the status byte is read, since there may be no reply or a short
    // one. ASSERT_TRUE returns from the enclosing function, which is why this helper and its
    // callers return void.
    ASSERT_TRUE(reply && reply->size() >= 3 && (*reply)[2] == 0);
}

// big.rxe (3000 bytes, 12 sectors), then four-sector files up to a full flash, every second one
// deleted: free runs of four sectors only.
void scatterFreeFlash(nxtsim::Brick& brick) {
    // Must be on the brick already, so that the later put replaces it: even the twelve sectors
    // this file gives back are too few for the 5000 bytes of the new one.
    ASSERT_TRUE(brick.addFile("big.rxe", testsupport::programBytes(3000)));
    for (int i = 0; i < 115; ++i)
        ASSERT_TRUE(brick.addFile("f" + std::to_string(i) + ".bin", patternBytes(982)));
    // Deletes f1, f3 and so on up to f113, 57 files, which frees 228 sectors. That is plenty in
    // total, but the 58 files that stay keep the gaps apart, so a program that needs one unbroken
    // run finds none.
    for (int i = 1; i < 115; i += 2) deleteOn(brick, "f" + std::to_string(i) + ".bin");
}

class CliExitStatus : public CliTest, public testing::WithParamInterface<ExitCase> {
protected:
    // Two situations return early and leave no brick and no PC files. The others only adjust the
    // config in the switch and then share the setup below it. A failed ASSERT here ends prepare()
    // but not the test that called it.
    void prepare(Situation situation) {
        nxtsim::BrickConfig config;
        switch (situation) {
            case Situation::NoBrick:
                return;
            case Situation::StaleSocket: {
                // What a simulator that crashed leaves behind: its socket file, with no one listening.
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const std::string path = (simDir_ / "usb-001653AABBCC.sock").string();
                // copy() writes no terminator. The structure was zeroed and its last byte is left
                // out of the copy, so the path still ends in a zero.
                path.copy(address.sun_path, sizeof address.sun_path - 1);
                // bind() alone creates the socket file. There is no listen(), and closing the
                // descriptor does not remove the file, so the CLI finds a socket that refuses
                // connections.
                ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                close(fd);
                return;
            }
            case Situation::OneBrick:
                break;
            // Adds just the extra brick, with a name and address of its own. The second one is the
            // ordinary brick made after the switch.
            case Situation::TwoBricks: {
                nxtsim::BrickConfig other;
                other.name = "Zweiter";
                other.btAddress = {0x00, 0x16, 0x53, 0x01, 0x02, 0x03};
                addBrick(other);
                break;
            }
            case Situation::DropsLink:
                // The link goes after a single telegram, so info is cut off in the middle of its
                // questions.
                config.dropLinkAfterTelegrams = 1;
                break;
            case Situation::RunningProgram:
            case Situation::OddNames:
                break;
            case Situation::ScatteredFlash:
                config.settingsFile = false;
                break;
            case Situation::BluetoothBrick:
                // No passkey is set in the config and no passkey file is written, so the row that
                // uses this brick expects pairing to fail with status 6.
                config.attachment = nxtsim::Attachment::Bluetooth;
                break;
        }
        nxtsim::Brick& brick = addBrick(config);
        // These come before the special situations: prog.rxe has to exist before it can be
        // started, and once scatterFreeFlash has filled the flash there would be no ordinary room
        // left for them.
        ASSERT_TRUE(brick.addFile("prog.rxe", testsupport::programBytes(300)));
        ASSERT_TRUE(brick.addFile("notes.txt", patternBytes(40)));
        if (situation == Situation::RunningProgram) startProgramOn(brick, "prog.rxe");
        if (situation == Situation::ScatteredFlash) scatterFreeFlash(brick);
        if (situation == Situation::OddNames) {
            ASSERT_TRUE(brick.addFile("a\x1B[2Jx.txt", patternBytes(10)));
            ASSERT_TRUE(brick.addFile("a\"b.txt", patternBytes(10)));
        }
        // Differs from the prog.rxe on the brick in length and content, so putting it would be a
        // real replacement.
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "prog.rxe", patternBytes(500, 2)));
        // More than the brick can hold even when nearly empty, for the row that expects status 10.
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "huge.bin", patternBytes(130000)));
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "big.rxe", testsupport::programBytes(5000)));
        // 23 characters, four over the 19 a file name on the brick may have.
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "a-name-far-too-long.rxe", patternBytes(10)));
    }
};

TEST_P(CliExitStatus, EachKindOfFailureHasItsStatus) {
    const ExitCase& c = GetParam();
    prepare(c.situation);
    const clitest::CliResult result = run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // A failing command must leave stdout empty, so that its output cannot be mistaken for a
    // result. The successful row is left out because it does print a listing.
    if (c.exitCode != 0) {
        EXPECT_EQ(result.out, "");
    }
}

// Rows for wrong usage run with a brick present, so a missing brick cannot be the reason for the
// failure. Limits are tried just outside: the name for rename has 16 letters where 15 are allowed,
// and the scale is 0 where 1 is the least. An unsuitable brick name counts as wrong usage (2), an
// unsuitable file name for put has a status of its own (12).
const ExitCase kExitCases[] = {
    {"Success", Situation::OneBrick, {"ls", "*.txt"}, 0, ""},
    {"RunOfNoProgram", Situation::OneBrick, {"run", "notes.txt"}, 1, "no program runs"},
    {"UnknownSubcommand", Situation::OneBrick, {"frob"}, 2, "unknown subcommand frob"},
    {"MissingOperand", Situation::OneBrick, {"tone", "440"}, 2, "wrong number of operands"},
    {"JsonWhereNoneIsMade", Situation::OneBrick, {"--json", "put", "prog.rxe"}, 2, "--json applies to"},
    {"ScaleOutOfRange", Situation::OneBrick, {"screenshot", "a.png", "--scale", "0"}, 2, "1..16"},
    {"ToneNotANumber", Situation::OneBrick, {"tone", "440Hz", "100"}, 2, "whole numbers"},
    {"BrickNameTooLong", Situation::OneBrick, {"rename", "ABCDEFGHIJKLMNOP"}, 2, "1 to 15 characters"},
    {"NoBrick", Situation::NoBrick, {"info"}, 3, "no brick found"},
    {"NoBrickOfThatName", Situation::OneBrick, {"--brick", "Nobody", "info"}, 3, "matches --brick Nobody"},
    {"TwoBricks", Situation::TwoBricks, {"info"}, 4, "more than one brick found"},
    {"BrickThatCannotBeOpened", Situation::StaleSocket, {"info"}, 5, "could not be opened"},
    {"PairingRefused",
     Situation::BluetoothBrick,
     {"--brick", "BTH", "--timeout", "1", "info"},
     6,
     "pairing failed"},
    {"LinkDropped", Situation::DropsLink, {"info"}, 7, "stopped answering"},
    {"GetMissingFile", Situation::OneBrick, {"get", "missing.rxe"}, 8, "no such file"},
    {"RemoveMissingFile", Situation::OneBrick, {"rm", "missing.rxe"}, 8, "no such file"},
    {"RunMissingFile", Situation::OneBrick, {"run", "missing.rxe"}, 8, "no such file"},
    {"PutMissingPcFile", Situation::OneBrick, {"put", "absent.rxe"}, 9, "no readable regular file"},
    // Names a PC file cannot have unchanged; the message shows the name without its control bytes.
    {"GetOfANameWithAnEscape",
     Situation::OddNames,
     {"get", "a\x1B[2Jx.txt"},
     9,
     "get a\\x1B[2Jx.txt: the name cannot be a PC file name"},
    {"GetOfANameWithAQuote",
     Situation::OddNames,
     {"get", "a\"b.txt"},
     9,
     "the name cannot be a PC file name"},
    {"GetIntoMissingFolder", Situation::OneBrick, {"get", "notes.txt", "-o", "absent"}, 9, "absent"},
    {"PutTooBig", Situation::OneBrick, {"put", "huge.bin"}, 10, "not enough room"},
    {"PutProgramOverScatteredFlash",
     Situation::ScatteredFlash,
     {"put", "big.rxe"},
     10,
     "no unbroken room for a program: delete other files or defragment"},
    {"PutOverRunningProgram",
     Situation::RunningProgram,
     {"put", "prog.rxe"},
     11,
     "prog.rxe is the running program"},
    {"PutNameTooLong", Situation::OneBrick, {"put", "a-name-far-too-long.rxe"}, 12, "1 to 19 characters"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliExitStatus, testing::ValuesIn(kExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.label);
                         });

// A get into a full disk is a PC file failure (9), told as such. The disk is a small tmpfs in a
// mount namespace of the command's own; where this user cannot make one, the test is skipped.
TEST_F(CliTest, GetIntoAFullDiskIsAPcFileFailure) {
    nxtsim::Brick& brick = addBrick();
    // 60000 bytes against a disk of 16 KiB, so writing must fail however the space is shared out.
    ASSERT_TRUE(brick.addFile("Gross.bin", patternBytes(60000)));
    const std::filesystem::path disk = workDir_ / "disk";
    std::filesystem::create_directory(disk);
    const char* const unshare = "/usr/bin/unshare";
    // Tries beforehand whether a mount namespace can be made at all; otherwise a refusal by
    // unshare would look like a wrong status from the CLI.
    if (std::system("/usr/bin/unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace for this user";
    ChildProcess::Options options = cliOptions({});
    // Replaces the argument list and keeps the other options from cliOptions. The shell receives
    // the CLI's path as $0 and the disk as $1, so neither is pasted into the script and blanks in
    // them do no harm. exec puts the CLI in the shell's place, so its exit status is the one seen
    // here; 99, which no row of the table uses, means that the mount failed.
    options.args = {unshare,
                    "-m",
                    "sh",
                    "-c",
                    "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 99; exec \"$0\" get Gross.bin -o \"$1\"",
                    QUARVEL_CLI_PATH,
                    disk.string()};
    ChildProcess cli(options);
    const int exitCode = cli.finish();
    if (exitCode == 99) GTEST_SKIP() << "no tmpfs mount for this user";
    EXPECT_EQ(exitCode, 9) << cli.err();
    EXPECT_NE(cli.err().find("cannot be written"), std::string::npos) << cli.err();
    EXPECT_TRUE(std::filesystem::is_empty(disk));  // outside the namespace: nothing ever landed here
}

// A simulated brick whose socket another user's process listens on (the driver checks the peer
// on the connected socket): refused with what to do about it, not with USB rights. Runs as root,
// to listen as another user.
TEST_F(CliTest, ASocketOfAnotherUserIsRefusedAsSuch) {
    // Stands in the folder where the CLI looks for simulated bricks and has to listen before
    // run(). The status is the same 5 as for the stale socket, so only the message tells the two
    // apart.
    const testsupport::ForeignListener other((simDir_ / "usb-001653AABBCC.sock").string());
    ASSERT_TRUE(other.listening()) << "run as root";
    const clitest::CliResult result = run({"info"});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(result.err.find("served by another user's nxt-sim"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("udev"), std::string::npos) << result.err;
}

// No addBrick here: both options must be answered before any search for a brick, which would end
// with status 3.
TEST_F(CliTest, HelpAndVersionNeedNoBrick) {
    const clitest::CliResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"list", "info", "ls", "put", "get", "rm", "run", "stop", "tone", "rename",
                                "modules", "screenshot", "Exit status"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const clitest::CliResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version is joined to the literal when the test is compiled, so test and CLI must be
    // built with the same QUARVEL_VERSION.
    EXPECT_EQ(version.out, "quarvel-cli " QUARVEL_VERSION "\n");
}

}  // namespace
