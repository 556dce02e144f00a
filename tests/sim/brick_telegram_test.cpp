// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's answers, telegram by telegram: each case is a script of telegrams in hex
// and the exact reply expected (empty: no reply at all), run through Brick::handleTelegram on a
// brick whose clock stands still unless a step moves it on. Grouped by area; each row catches a distinct driver-facing fault.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include "sim_brick.h"
#include "sim_test_support.h"

namespace {

using nxtsim::Attachment;
using nxtsim::BrickConfig;
using simtest::hex;
using simtest::toHex;

// One step of a script. Both strings pass through hex(), where quoted text stands for its
// characters and a trailing /n for zero padding to n bytes: 'Yes'/4 is 59 65 73 00. An apostrophe
// inside text has to be written as 27, outside the quotes. Since "" means silence, a reply of zero
// bytes cannot be expressed.
struct Exchange {
    std::string telegram;
    std::string reply;                        // "" when the brick must stay silent
    std::chrono::milliseconds waitBefore{0};  // the brick's clock moves on this much first
};

// The steps of a case run in order on one brick, so handles, files and modes carry over from step
// to step. FindFirstWithoutMatchFreesItsHandle depends on that: the OPEN READ after the failed
// search gets handle 0, which shows the search gave it back.
struct ScriptCase {
    // Becomes part of the GoogleTest name through caseName, so it must be unique within its suite
    // and made of letters and digits.
    std::string name;
    std::vector<Exchange> script;
    // The default does nothing, so that scriptBrick can call it without a check; calling an empty
    // std::function would throw.
    std::function<void(BrickConfig&)> configure = [](BrickConfig&) {};
};

// A failing case prints its name, not its bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// a.txt = 01 02 03, prog.rxe = 17 bytes (a program), Foo.RXE = 4 bytes (none), snd.rso = 8
// bytes; listed newest first. No settings file.
std::unique_ptr<nxtsim::Brick> scriptBrick(
    const ScriptCase& c, const std::shared_ptr<std::chrono::steady_clock::time_point>& now) {
    // The defaults are set before configure runs, so a case can replace any of them, the clock
    // included. The brick is built last, from the finished config.
    BrickConfig config;
    config.settingsFile = false;
    // Captured by value, the shared pointer keeps the time point alive as long as the clock
    // function, and the brick sees each step the test adds through its own copy of the pointer.
    config.clock = [now] { return *now; };
    c.configure(config);
    auto brick = std::make_unique<nxtsim::Brick>(config);
    // Order and sizes are part of the expected replies. *.* lists snd.rso first and a.txt last,
    // and each file takes one sector, which leaves 473 of 477: 473 * 256 - 980 = 120108 bytes free
    // in DEVICE INFO. Another file here, or one that outgrows its sector, changes those rows.
    brick->addFile("a.txt", {1, 2, 3});
    brick->addFile("prog.rxe", hex("'MindstormsNXT' 00 00 05 11"));
    brick->addFile("Foo.RXE", {9, 9, 9, 9});
    brick->addFile("snd.rso", std::vector<uint8_t>(8, 0x80));
    return brick;
}

class TelegramScript : public testing::TestWithParam<ScriptCase> {};

// Runs once for each case of every suite instantiated below, each time on a new brick. The time
// starts at the real clock's value but then moves by waitBefore alone. A case that installs its
// own clock, as kSteppingClock does, is not affected by waitBefore.
TEST_P(TelegramScript, RepliesExactly) {
    const auto now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    auto brick = scriptBrick(GetParam(), now);
    for (size_t i = 0; i < GetParam().script.size(); ++i) {
        const Exchange& step = GetParam().script[i];
        *now += step.waitBefore;
        auto reply = brick->handleTelegram(hex(step.telegram));
        if (step.reply.empty()) {
            // The message is built only when the expectation fails, that is when a reply exists,
            // so dereferencing it here is sound.
            EXPECT_FALSE(reply.has_value())
                << "step " << i << " (" << step.telegram << ") got " << toHex(*reply);
        } else {
            // ASSERT rather than EXPECT: the next line dereferences the reply, and a missing one
            // has to end the case. A wrong reply lets the script go on, so later steps are still
            // checked.
            ASSERT_TRUE(reply.has_value()) << "step " << i << " (" << step.telegram << ") got no reply";
            // The expected text is converted to bytes and back, so that quoted and padded fields
            // compare in the same form as the reply, and a failure shows both sides as plain hex.
            EXPECT_EQ(toHex(*reply), toHex(hex(step.reply))) << "step " << i << " (" << step.telegram << ")";
        }
    }
}

// Without this generator GoogleTest would number the cases; with it a failure reads
// Framing/TelegramScript.RepliesExactly/WrongOpcodeFault, which can also be used as a filter.
std::string caseName(const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

const auto kBluetooth = [](BrickConfig& c) { c.attachment = Attachment::Bluetooth; };
// Each reading of the clock moves it on by 20 ms, so that every I2C transaction has ended.
const auto kSteppingClock = [](BrickConfig& c) {
    // This time point belongs to the brick's config alone and replaces the one the test holds.
    // Time then depends on how often the brick reads its clock, so this suits scripts that need
    // time to pass but not those that check an exact delay; these use waitBefore.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    c.clock = [now] { return *now += std::chrono::milliseconds(20); };
};

// Bit 7 of the type byte suppresses the reply, not the action, so the silent rows end with a query
// that shows the effect: 80 04 FF sets the outputs and 00 06 01 reads power 32 back. An unknown
// system opcode is answered at the request's length from a buffer that keeps old bytes: 01 8A with
// a 20-byte name gives 22 bytes, where 7C 01 1D 01 is left from the version reply before it. The
// wrongOpcode fault flips the lowest opcode bit: 88 becomes 89, 0B becomes 0A.
INSTANTIATE_TEST_SUITE_P(
    Framing, TelegramScript,
    testing::Values(
        ScriptCase{
            "NoReplyBitDirectIsExecutedSilently",
            {{"80 04 FF 32 01 00 00 20 00 00 00 00", ""},
             {"00 06 01", "02 06 00 01 32 01 00 00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
        ScriptCase{"NoReplyBitSystemIsExecutedSilently",
                   {{"81 81 'n.txt'/20 01 00 00 00", ""},
                    {"81 83 00 5A", ""},
                    {"81 84 00", ""},
                    {"01 80 'n.txt'/20", "02 80 00 00 01 00 00 00"}}},
        ScriptCase{"UnknownTypeBytesAreDropped",
                   {{"03 88", ""}, {"7F 88", ""}, {"FF 0B", ""}, {"01 88", "02 88 00 7C 01 1D 01"}}},
        ScriptCase{"ReplyTelegramIsAcceptedSilently", {{"02 88 00 7C 01 1D 01", ""}, {"02 13 00", ""}}},
        ScriptCase{"UnknownDirectOpcodeIsBE",
                   {{"00 55", "02 55 BE"}, {"00 12", "02 12 BE"}, {"00 14", "02 14 BE"}}},
        // As long as the request, the rest of it left over from the reply before.
        ScriptCase{"UnknownSystemOpcodeGetsAReplyAsLongAsTheRequest",
                   {{"01 A3 'a.txt'/20 'b.txt'/20", "02 A3 ''/40"},
                    {"01 88", "02 88 00 7C 01 1D 01"},
                    {"01 8A 'a.txt'/20", "02 8A 00 7C 01 1D 01 ''/15"},
                    {"81 8A 'a.txt'/20", ""}}},
        ScriptCase{"OneByteTelegramGetsAOneByteReply",
                   {{"00", "02"}, {"01", "02"}, {"81", ""}, {"03", ""}, {"", ""}}},
        ScriptCase{"WrongOpcodeFault",
                   {{"01 88", "02 89 00 7C 01 1D 01"}, {"00 0B", "02 0A 00 40 1F"}},
                   [](BrickConfig& c) { c.wrongOpcode = true; }}),
    caseName);

// Numbers are little-endian, while the Bluetooth address goes most significant byte first with a
// zero byte after it. 7C 01 1D 01 is protocol 1.124 and firmware 1.29, minor byte first; 1A 1D is
// 0x1D1A = 7450 mV; C0 27 09 00 is 600000 ms. The name field holds 15 characters, so the sixteenth
// of the new name is dropped. As the clock stands still in that script, the second rename meets a
// chip still busy with the first and gets 94, and the name stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Identity, TelegramScript,
    testing::Values(
        ScriptCase{"FirmwareVersionByteOrder", {{"01 88", "02 88 00 7C 01 1D 01"}}},
        ScriptCase{"FirmwareVersionConfigured",
                   {{"01 88", "02 88 00 7C 01 05 01"}},
                   [](BrickConfig& c) { c.firmwareMinor = 5; }},
        // Free flash 2C D5 01 00 = 120108: the four preloaded files take one sector each.
        ScriptCase{"DeviceInfoLayout",
                   {{"01 9B", "02 9B 00 'NXT'/15 00 16 53 0A 75 7B 00 00 00 00 00 2C D5 01 00"}},
                   [](BrickConfig& c) { c.btAddress = {0x00, 0x16, 0x53, 0x0A, 0x75, 0x7B}; }},
        ScriptCase{"SetBrickNameKeepsFifteenCharactersAndABusyChipRefuses",
                   {{"01 98 'Quarvel-Brick-01'/16", "02 98 00"},
                    {"01 9B", "02 9B 00 'Quarvel-Brick-0'/15 00 16 53 0A 75 7B 00 00 00 00 00 2C D5 01 00"},
                    {"01 98 'Ab'/16", "02 98 94"},
                    {"01 9B", "02 9B 00 'Quarvel-Brick-0'/15 00 16 53 0A 75 7B 00 00 00 00 00 2C D5 01 00"}}},
        ScriptCase{"BtAddressMsbFirst",
                   {{"01 9A", "02 9A 00 00 16 53 12 34 56 00"}},
                   [](BrickConfig& c) { c.btAddress = {0x00, 0x16, 0x53, 0x12, 0x34, 0x56}; }},
        ScriptCase{"BatteryAndKeepAlive",
                   {{"00 0B", "02 0B 00 1A 1D"}, {"00 0D", "02 0D 00 C0 27 09 00"}},
                   [](BrickConfig& c) { c.batteryMillivolts = 7450; }}),
    caseName);

// Handles are given out lowest free first, so the expected numbers depend on what earlier steps
// left open: in DataFileClosesEarlyAndAppends the search holds 0 and the read gets 1. That case
// also tells allocated size from data size: 0x64 = 100 bytes are reserved and 5 written, so the
// search reports 100 and OPEN READ 5. Reopening to append reports 0x5F = 95 bytes of room, and one
// more byte makes the size 6. A file opened with 81 is instead discarded when closed short, or
// after a write past its size.
INSTANTIATE_TEST_SUITE_P(
    Files, TelegramScript,
    testing::Values(
        ScriptCase{"ReadPastEndPadsWithZerosAndEchoesCount",
                   {{"01 80 'a.txt'/20", "02 80 00 00 03 00 00 00"},
                    {"01 82 00 05 00", "02 82 85 00 05 00 01 02 03 00 00"}}},
        ScriptCase{"ReadExactRemainderThenPastEnd",
                   {{"01 80 'a.txt'/20", "02 80 00 00 03 00 00 00"},
                    {"01 82 00 02 00", "02 82 00 00 02 00 01 02"},
                    {"01 82 00 01 00", "02 82 00 00 01 00 03"},
                    {"01 82 00 02 00", "02 82 85 00 02 00 00 00"}}},
        ScriptCase{"FindNextPastEndKeepsHandleOpen",
                   {{"01 86 'a.*'/20", "02 86 00 00 'a.txt'/20 03 00 00 00"},
                    {"01 87 00", "02 87 87 00 ''/20 00 00 00 00"},
                    {"01 87 00", "02 87 87 00 ''/20 00 00 00 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 84 00", "02 84 88 00"}}},
        ScriptCase{"FindFirstWithoutMatchFreesItsHandle",
                   {{"01 86 '*.ric'/20", "02 86 87 00 ''/20 00 00 00 00"},
                    {"01 80 'a.txt'/20", "02 80 00 00 03 00 00 00"}}},
        ScriptCase{"FindReportsStoredCase", {{"01 86 'FOO.rxe'/20", "02 86 00 00 'Foo.RXE'/20 04 00 00 00"}}},
        ScriptCase{"NameCaseIsIgnored",
                   {{"01 80 'foo.rxe'/20", "02 80 00 00 04 00 00 00"},
                    {"01 81 'FOO.RXE'/20 04 00 00 00", "02 81 8F 00"},
                    {"01 85 'A.TXT'/20", "02 85 00 'A.TXT'/20"},
                    {"01 80 'a.txt'/20", "02 80 87 00 00 00 00 00"}}},
        ScriptCase{"OpenWriteExistingIs8F", {{"01 81 'a.txt'/20 05 00 00 00", "02 81 8F 00"}}},
        ScriptCase{"CloseBeforeAllBytesDiscardsFile",
                   {{"01 81 'b.txt'/20 04 00 00 00", "02 81 00 00"},
                    {"01 83 00 AA BB", "02 83 00 00 02 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 80 'b.txt'/20", "02 80 87 00 00 00 00 00"},
                    {"01 81 'b.txt'/20 02 00 00 00", "02 81 00 00"}}},
        ScriptCase{"WritePastSizeTruncatesAndDiscards",
                   {{"01 81 'b.txt'/20 02 00 00 00", "02 81 00 00"},
                    {"01 83 00 AA BB CC", "02 83 84 00 02 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 80 'b.txt'/20", "02 80 87 00 00 00 00 00"}}},
        ScriptCase{"CompleteWriteBecomesVisible",
                   {{"01 81 'b.txt'/20 03 00 00 00", "02 81 00 00"},
                    {"01 86 'b.txt'/20", "02 86 87 00 ''/20 00 00 00 00"},
                    {"01 83 00 AA", "02 83 00 00 01 00"},
                    {"01 83 00 BB CC", "02 83 00 00 02 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 80 'b.txt'/20", "02 80 00 00 03 00 00 00"},
                    {"01 82 00 03 00", "02 82 00 00 03 00 AA BB CC"}}},
        ScriptCase{"NameLengthLimit",
                   {{"01 81 'ABCDEFGHIJKLMNOPQRST'/20 04 00 00 00", "02 81 92 00"},
                    {"01 80 'ABCDEFGHIJKLMNOPQRST'/20", "02 80 92 00 00 00 00 00"},
                    {"01 85 'ABCDEFGHIJKLMNOPQRST'/20", "02 85 92 'ABCDEFGHIJKLMNOPQRST'/20"},
                    {"01 81 'ABCDEFGHIJKLMNOPQRS'/20 04 00 00 00", "02 81 00 00"}}},
        ScriptCase{"IllegalHandles",
                   {{"01 82 10 01 00", "02 82 93 10 01 00 00"},
                    {"01 82 05 01 00", "02 82 93 05 01 00 00"},
                    {"01 84 10", "02 84 00 10"},  // a CLOSE of handle 16 or more is ignored
                    {"01 80 'a.txt'/20", "02 80 00 00 03 00 00 00"},
                    {"01 83 00 AA", "02 83 93 00 00 00"},
                    {"01 87 00", "02 87 93 00 ''/20 00 00 00 00"},
                    {"01 81 'w.txt'/20 01 00 00 00", "02 81 00 01"},
                    {"01 82 01 01 00", "02 82 93 01 01 00 00"}}},
        ScriptCase{"EmptyFileCannotBeOpenedForRead",
                   {{"01 81 'e.txt'/20 00 00 00 00", "02 81 00 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 86 'e.txt'/20", "02 86 00 00 'e.txt'/20 00 00 00 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 80 'e.txt'/20", "02 80 87 00 00 00 00 00"}}},
        ScriptCase{"FileBeingWrittenIsNotFound",
                   {{"01 81 'w.txt'/20 02 00 00 00", "02 81 00 00"},
                    {"01 80 'w.txt'/20", "02 80 87 00 00 00 00 00"},
                    {"01 85 'w.txt'/20", "02 85 87 'w.txt'/20"},
                    {"01 81 'w.txt'/20 02 00 00 00", "02 81 8F 00"}}},
        ScriptCase{"EmptyNameIsALegalName",
                   {{"01 81 ''/20 01 00 00 00", "02 81 00 00"},
                    {"01 83 00 42", "02 83 00 00 01 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 86 ''/20", "02 86 00 00 ''/20 01 00 00 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 80 ''/20", "02 80 00 00 01 00 00 00"},
                    {"01 82 00 01 00", "02 82 00 00 01 00 42"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 85 ''/20", "02 85 00 ''/20"}}},
        ScriptCase{"ListedNewestFirst",
                   {{"01 86 '*.*'/20", "02 86 00 00 'snd.rso'/20 08 00 00 00"},
                    {"01 87 00", "02 87 00 00 'Foo.RXE'/20 04 00 00 00"},
                    {"01 87 00", "02 87 00 00 'prog.rxe'/20 11 00 00 00"},
                    {"01 87 00", "02 87 00 00 'a.txt'/20 03 00 00 00"},
                    {"01 87 00", "02 87 87 00 ''/20 00 00 00 00"}}},
        ScriptCase{"DeleteEchoesNameAndRefusesOpenFile",
                   {{"01 85 'none.txt'/20", "02 85 87 'none.txt'/20"},
                    {"01 80 'a.txt'/20", "02 80 00 00 03 00 00 00"},
                    {"01 85 'a.txt'/20", "02 85 8B 'a.txt'/20"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 85 'a.txt'/20", "02 85 00 'a.txt'/20"}}},
        ScriptCase{"DataFileClosesEarlyAndAppends",
                   {{"01 8B 'x.RXE'/20 10 00 00 00", "02 8B 92 00"},
                    {"01 8B 'd.log'/20 64 00 00 00", "02 8B 00 00"},
                    {"01 83 00 01 02 03 04 05", "02 83 00 00 05 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 86 'd.log'/20", "02 86 00 00 'd.log'/20 64 00 00 00"},
                    {"01 80 'd.log'/20", "02 80 00 01 05 00 00 00"},
                    {"01 84 01", "02 84 00 01"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 8C 'a.txt'/20", "02 8C 8D 00 00 00 00 00"},
                    {"01 8C 'd.log'/20", "02 8C 00 00 5F 00 00 00"},
                    {"01 8C 'd.log'/20", "02 8C 8B 00 00 00 00 00"},
                    {"01 83 00 06", "02 83 00 00 01 00"},
                    {"01 84 00", "02 84 00 00"},
                    {"01 80 'd.log'/20", "02 80 00 00 06 00 00 00"}}},
        ScriptCase{"DeleteUserFlashErasesEverything",
                   {{"01 80 'a.txt'/20", "02 80 00 00 03 00 00 00"},
                    {"01 A0", "02 A0 00"},
                    {"01 82 00 01 00", "02 82 93 00 01 00 00"},
                    {"01 86 '*.*'/20", "02 86 87 00 ''/20 00 00 00 00"},
                    {"01 9B", "02 9B 00 'NXT'/15 00 16 53 0A 75 7B 00 00 00 00 00 24 D9 01 00"}}}),
    caseName);

// There is one module search at a time, and it stays taken until CLOSE (92), even when nothing
// matched or the list has ended; the next search gets 81. IO map access is refused with 91 when
// offset plus count passes the end: for module 2, 0x60 + 4 = 100 is accepted and 101 is not; for
// Ui.mod, whose map has 0x28 = 40 bytes, two bytes at 0x27 would reach 41. A refused read reports
// a count of 0 but still carries as many zero bytes as were asked for.
INSTANTIATE_TEST_SUITE_P(
    Modules, TelegramScript,
    testing::Values(
        ScriptCase{"SecondSearchIs81UntilClosed",
                   {{"01 90 '*.*'/20", "02 90 00 00 'Comm.mod'/20 01 00 05 00 00 00 00 00 68 07"},
                    {"01 90 '*.*'/20", "02 90 81 00 ''/20 ''/10"},
                    {"01 92 00", "02 92 00 00"},
                    {"01 90 '*.mod'/20", "02 90 00 00 'Comm.mod'/20 01 00 05 00 00 00 00 00 68 07"}}},
        ScriptCase{"ListEndIs90AndSearchStaysOpen",
                   {{"01 90 'ui.MOD'/20", "02 90 00 00 'Ui.mod'/20 01 00 0C 00 00 00 00 00 28 00"},
                    {"01 91 00", "02 91 90 00 ''/20 ''/10"},
                    {"01 90 '*.*'/20", "02 90 81 00 ''/20 ''/10"}}},
        ScriptCase{
            "SearchWithoutMatchStaysTakenUntilClosed",
            {{"01 90 'Nothing.*'/20", "02 90 90 00 ''/20 ''/10"},
             {"01 90 'Low Speed.*'/20", "02 90 81 00 ''/20 ''/10"},
             {"01 92 00", "02 92 00 00"},
             {"01 90 'Low*'/20", "02 90 90 00 ''/20 ''/10"},  // a plain name, not a pattern
             {"01 92 00", "02 92 00 00"},
             {"01 90 'Low Speed.*'/20", "02 90 00 00 'Low Speed.mod'/20 01 00 0B 00 00 00 00 00 A7 00"}}},
        ScriptCase{"ReadIoMapBounds",
                   {{"01 94 01 00 02 00 60 00 04 00", "02 94 00 01 00 02 00 04 00 00 00 00 00"},
                    {"01 94 01 00 02 00 60 00 05 00", "02 94 91 01 00 02 00 00 00 00 00 00 00 00"},
                    {"01 94 01 00 07 00 00 00 02 00", "02 94 90 01 00 07 00 00 00 00 00"}}},
        ScriptCase{"WriteIoMapIsReadBack",
                   {{"01 95 01 00 0C 00 10 00 02 00 AB CD", "02 95 00 01 00 0C 00 02 00"},
                    {"01 94 01 00 0C 00 0F 00 04 00", "02 94 00 01 00 0C 00 04 00 00 AB CD 00"},
                    {"01 95 01 00 0C 00 27 00 02 00 AB CD", "02 95 91 01 00 0C 00 00 00"}}}),
    caseName);

// Replies keep their full length on errors, so a client can read a fixed size: a mailbox read
// gives 64 bytes (3 + 61) with or without a message. Its last request byte decides whether the
// message is removed: 00 leaves "Hi" in place, the first 01 returns and removes it, the second 01
// finds the box empty (40). In LowSpeedTransactionTakesItsTimeOnTheBus the waits add up: 24 ms
// after the mode is set the port still answers E0, and 1 ms more reaches the 25 ms of set-up. No
// time passes after that write, so status and read both report 20, pending.
INSTANTIATE_TEST_SUITE_P(
    Direct, TelegramScript,
    testing::Values(
        ScriptCase{"StartMissingProgramIsC0",
                   {{"00 00 'nix.rxe'/20", "02 00 C0"}, {"00 11", "02 11 EC ''/20"}}},
        ScriptCase{"ProgramLifecycle",
                   {{"00 01", "02 01 EC"},
                    {"00 00 'PROG.RXE'/20", "02 00 00"},
                    {"00 11", "02 11 00 'prog.rxe'/20"},
                    {"01 85 'prog.rxe'/20", "02 85 8B 'prog.rxe'/20"},  // the program keeps its file open
                    {"01 81 'prog.rxe'/20 10 00 00 00", "02 81 8B 00"},
                    {"01 81 'Foo.RXE'/20 10 00 00 00", "02 81 8F 00"},
                    {"00 01", "02 01 00"},
                    {"00 01", "02 01 EC"},
                    {"01 85 'prog.rxe'/20", "02 85 00 'prog.rxe'/20"}}},
        // The running program runs on, but its handle (0) is let go: its file can go, the number
        // goes to the next file opened, and the program closes that one when it ends.
        ScriptCase{"SecondStartLetsGoOfTheRunningProgramsHandle",
                   {{"00 00 'prog.rxe'/20", "02 00 00"},
                    {"00 00 'prog.rxe'/20", "02 00 00"},
                    {"00 11", "02 11 00 'prog.rxe'/20"},
                    {"01 85 'prog.rxe'/20", "02 85 00 'prog.rxe'/20"},
                    {"01 81 'new.txt'/20 02 00 00 00", "02 81 00 00"},
                    {"00 01", "02 01 00"},
                    {"01 83 00 01 02", "02 83 93 00 00 00"},
                    {"01 84 00", "02 84 88 00"},
                    {"01 86 'new.txt'/20", "02 86 87 00 ''/20 00 00 00 00"}}},
        ScriptCase{"StartOfAFileThatIsNoProgramRunsNothing",
                   {{"00 00 'Foo.RXE'/20", "02 00 00"},
                    {"00 11", "02 11 EC ''/20"},
                    {"00 00 'a.txt'/20", "02 00 00"},
                    {"00 11", "02 11 EC ''/20"}}},
        ScriptCase{"MailboxesNeedAProgram",
                   {{"00 13 00 00 01", "02 13 EC ''/61"},
                    {"00 09 00 03 41 42 00", "02 09 EC"},
                    {"00 09 00 3C 41", "02 09 C0"}}},  // the size is checked first
        ScriptCase{"MailboxRoundTrip",
                   {{"00 00 'prog.rxe'/20", "02 00 00"},
                    {"00 13 02 05 01", "02 13 40 ''/61"},
                    {"00 09 02 03 48 69 00", "02 09 00"},
                    {"00 13 02 05 00", "02 13 00 05 03 48 69 00 ''/56"},
                    {"00 13 02 05 01", "02 13 00 05 03 48 69 00 ''/56"},
                    {"00 13 02 05 01", "02 13 40 ''/61"},
                    {"00 09 14 02 41 00", "02 09 EE"},
                    {"00 13 14 00 01", "02 13 EE ''/61"},
                    {"00 09 00 00", "02 09 C0"},
                    {"00 09 00 02 41 42", "02 09 C0"},
                    {"00 09 00 3C 41", "02 09 C0"}}},
        ScriptCase{"LowSpeedNeedsAnI2cPort",
                   {{"00 10 00", "02 10 E0 ''/17"},
                    {"00 0E 00", "02 0E E0 00"},
                    {"00 0F 00 02 04 02 00", "02 0F E0"},
                    {"00 05 00 0B 00", "02 05 00"},
                    // The channel is still being set up (25 ms): a client tries again.
                    {"00 0F 00 02 04 02 00", "02 0F E0"},
                    {"00 0F 00 11 01", "02 0F ED"},
                    {"00 0F 00 02 04 02 00", "02 0F 00"},
                    {"00 0E 00", "02 0E 00 04"},
                    {"00 10 00", "02 10 00 04 'V1.0'/16"},
                    {"00 0E 00", "02 0E 00 00"},
                    {"00 10 04", "02 10 E0 ''/17"},
                    {"00 0F 04 02 00 02 00", "02 0F C0"}},
                   kSteppingClock},
        ScriptCase{"LowSpeedTransactionTakesItsTimeOnTheBus",
                   {{"00 05 03 0B 00", "02 05 00"},
                    {"00 0F 03 02 01 02 42", "02 0F E0", std::chrono::milliseconds(24)},
                    {"00 0F 03 02 01 02 42", "02 0F 00", std::chrono::milliseconds(1)},
                    {"00 0E 03", "02 0E 20 00"},
                    {"00 10 03", "02 10 20 ''/17"}}},
        ScriptCase{
            "SetOutputStateAllPorts",
            {{"00 04 FF 9C 05 01 0A 20 68 01 00 00", "02 04 00"},
             {"00 06 00", "02 06 00 00 9C 05 01 0A 20 68 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
             {"00 06 02", "02 06 00 02 9C 05 01 0A 20 68 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
             {"00 04 01 32 00 00 00 00 00 00 00 00", "02 04 00"},
             {"00 06 01", "02 06 00 01 32 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
        ScriptCase{"PortsOutOfRangeAreC0AtFullLength",
                   {{"00 04 03 32 01 00 00 20 00 00 00 00", "02 04 C0"},
                    {"00 06 03", "02 06 C0 ''/22"},
                    {"00 05 04 01 20", "02 05 C0"},
                    {"00 05 00 13 00", "02 05 C0"},
                    {"00 07 04", "02 07 C0 ''/13"},
                    {"00 08 04", "02 08 C0"},
                    {"00 0A 03 00", "02 0A C0"}}},
        ScriptCase{"InputValuesNotValidRightAfterSetInputMode",
                   {{"00 05 00 03 00", "02 05 00"},
                    {"00 07 00", "02 07 00 00 00 00 03 00 00 00 00 00 00 00 00 00"}}},
        ScriptCase{"SoundCommands",
                   {{"00 02 00 'x.rso'/20", "02 02 C0"},
                    {"00 02 01 'SND.rso'/20", "02 02 00"},
                    {"00 03 B8 01 F4 01", "02 03 00"},
                    {"00 0C", "02 0C 00"}}}),
    caseName);

// The boot phrase must match exactly, and the accepted command silences the brick, which the
// following 01 88 shows; after a wrong phrase the version is still answered. Yes and the refusal
// have the same length, 7 bytes. The poll limit follows from the 64-byte USB packet: 5 header
// bytes and 0x3B = 59 data bytes fill it exactly, so 0x3C = 60 is refused with 8A, for either
// buffer number.
INSTANTIATE_TEST_SUITE_P(
    UsbOnly, TelegramScript,
    testing::Values(
        ScriptCase{"BootOverUsbSaysYesThenFirmwareStops",
                   {{"01 97 'Let' 27 's dance: SAMBA'/15", "02 97 00 'Yes'/4"}, {"01 88", ""}}},
        ScriptCase{"BootWithWrongPhraseIsRefused",
                   {{"01 97 'Let' 27 's dance: SALSA'/15", "02 97 8A 00 00 00 00"},
                    {"01 88", "02 88 00 7C 01 1D 01"}}},
        ScriptCase{"BootOverBluetoothIs8A",
                   {{"01 97 'Let' 27 's dance: SAMBA'/15", "02 97 8A 00 00 00 00"}},
                   kBluetooth},
        ScriptCase{"FactoryResetOverUsb", {{"01 A4", "02 A4 00"}}},
        ScriptCase{"FactoryResetOverBluetoothIs8A", {{"01 A4", "02 A4 8A"}}, kBluetooth},
        // The count byte says how many bytes were delivered: none, as no program fills the buffer.
        ScriptCase{"PollCommandLimits",
                   {{"01 A1 00", "02 A1 00 00 00"},
                    {"01 A2 00 02", "02 A2 00 00 00 00 00"},
                    {"01 A2 00 3B", "02 A2 00 00 00 ''/59"},
                    {"01 A2 00 3C", "02 A2 8A 00 00"},
                    {"01 A2 01 3C", "02 A2 8A 01 00"}}}),
    caseName);

// READ IO MAP is answered from the link's own buffer: 55 bytes of the map over USB, 119 over
// Bluetooth, the count asked echoed either way.
TEST(TelegramLimits, ReadIoMapCarriesWhatOneBufferHolds) {
    // The reply header takes 9 bytes, which gives the sizes below: 9 + 55 = 64 over USB and 9 +
    // 119 = 128 over Bluetooth.
    for (const Attachment attachment : {Attachment::Usb, Attachment::Bluetooth}) {
        BrickConfig config;
        config.attachment = attachment;
        nxtsim::Brick brick(config);
        // The request lies well inside the map, whose size the module search reports as 68 07 =
        // 1896 bytes, so the reply is cut by the buffer and not refused for its bounds.
        const auto reply = brick.handleTelegram(hex("01 94 01 00 05 00 00 00 C8 00"));  // Comm.mod, 200
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->size(), attachment == Attachment::Usb ? 64u : 128u);
        // The status stays 00 and the count still says C8 = 200 although fewer bytes follow, so a
        // client has to go by the length of the reply.
        EXPECT_EQ(toHex(std::vector<uint8_t>(reply->begin(), reply->begin() + 9)),
                  toHex(hex("02 94 00 01 00 05 00 C8 00")));
    }
}

}  // namespace
