// SPDX-License-Identifier: GPL-3.0-or-later
// The direct commands, program control and brick queries against the scripted driver: the telegram bytes and
// lengths handed to the driver, the value read from the reply, and the failure rules (warnings,
// errors, a mismatched echo, a failed read before a write).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "brick_link.h"
#include "nxt_driver.h"
#include "scripted_driver.h"
#include "support/hex.h"

using testsupport::hex;
using testsupport::toHex;

namespace {

// Checks the direct command functions by scripting the driver's replies, calling one function and
// comparing both its result and the calls the driver recorded. Three parameterised suites cover
// complete exchanges, a first exchange that fails, and replies cut short; the single tests after
// them cover refused names, program names, version text, brick information, polling and file name
// comparison. The scripted driver is shared state, so a test resets it first and then queues
// replies in the order the function under test will ask for them. Results follow one convention:
// zero or more comes from the brick, negative means the exchange itself failed.
constexpr BrickHandle kBrick = 100;

// One telegram and its answer. A command that reads before it writes is listed as two of these, in
// the order they are sent.
struct Exchange {
    std::string commandHex;  // as handed to the driver
    // Counts the echoed opcode and the status byte as well as the data: the battery reply is 4
    // bytes for a two-byte value.
    uint32_t replyBytes;     // the reply length handed to the driver
    std::string replyHex;    // what the scripted brick answers
};

struct CommandCase {
    const char* name;
    // Wrapping the call in a function lets commands with different parameter lists share one
    // table, and delays the call until the replies are queued.
    std::function<int32_t()> call;
    std::vector<Exchange> exchanges;
    // The function's return value: either a decoded field or the status byte the brick sent, such
    // as 0x87 for the reply 02 87.
    int32_t expected;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandBytes : public testing::TestWithParam<CommandCase> {};

// All replies are queued before the single call, so a command with two exchanges finds its second
// reply waiting. The recorded calls are then compared one by one with the table.
TEST_P(CommandBytes, AreSentAsTheTelegramTableSays) {
    const CommandCase& c = GetParam();
    scripted::Driver& driver = scripted::reset();
    for (const Exchange& e : c.exchanges)
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(e.replyHex)});

    EXPECT_EQ(c.call(), c.expected);

    // Must be an ASSERT: the loop below indexes driver.calls with the table's positions and would
    // read past its end if a telegram were missing.
    ASSERT_EQ(driver.calls.size(), c.exchanges.size());
    for (size_t i = 0; i < c.exchanges.size(); ++i) {
        const scripted::DriverCall& call = driver.calls[i];
        const std::vector<uint8_t> expectedCommand = hex(c.exchanges[i].commandHex);
        // Both sides go through toHex, so the spelling in the table does not matter and a mismatch
        // prints as readable hex rather than raw bytes.
        EXPECT_EQ(toHex(call.bytes), toHex(expectedCommand)) << "exchange " << i;
        // The command length is taken from the expected bytes, so it cannot drift from them: the
        // twelve bytes of a SETOUTPUTSTATE telegram must be announced as 12, next to the reply
        // length from the table.
        EXPECT_EQ(call.numbers, (std::vector<int64_t>{kBrick, 1, static_cast<int64_t>(expectedCommand.size()),
                                                      c.exchanges[i].replyBytes}))
            << "exchange " << i;
    }
}

// GETOUTPUTSTATE reply for port 1: power 0x32, mode 0x05, regulation 1, turn ratio -20, run state
// 0x10, tacho limit 360, then tacho counts.
const std::string kOutputState = "06 00 01 32 05 01 EC 10 68 01 00 00 11 22 33 44 55 66 77 88 99 AA BB CC";

// Arguments too wide for their field are cut, not refused: tone 70000 (0x11170) is sent as 70 11,
// power 356 (0x164) as 64 and loop 256 as 00. File names are padded with zeros to twenty bytes.
// setMotorPower changes only the power byte of the state it has just read, while runMotor keeps
// power, turn ratio and tacho limit but sends mode 03, regulation 00 and run state 20. The power
// and sensor getters return signed values, so -1 can be a genuine reading: FF in the power byte,
// FF FF in the sensor field.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandBytes,
    testing::Values(
        CommandCase{"PlaySoundFileOnce",
                    [] { return playSoundFile(kBrick, "Woops.rso", 0); },
                    {{"02 00 57 6F 6F 70 73 2E 72 73 6F 00 00 00 00 00 00 00 00 00 00 00", 2, "02 00"}},
                    0},
        CommandCase{"PlaySoundFileNineteenCharactersLoop256",
                    [] { return playSoundFile(kBrick, "ABCDEFGHIJKLMNO.rso", 256); },
                    {{"02 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 2E 72 73 6F 00", 2, "02 00"}},
                    0},
        CommandCase{"PlaySoundFileLoopAndEightBitName",
                    [] { return playSoundFile(kBrick, "T\xF6n.rso", 1); },
                    {{"02 01 54 F6 6E 2E 72 73 6F 00 00 00 00 00 00 00 00 00 00 00 00 00", 2, "02 00"}},
                    0},
        CommandCase{"PlaySoundFileBrickStatusIsTheValue",
                    [] { return playSoundFile(kBrick, "gone.rso", 0); },
                    {{"02 00 67 6F 6E 65 2E 72 73 6F 00 00 00 00 00 00 00 00 00 00 00 00", 2, "02 87"}},
                    0x87},
        CommandCase{"PlayToneLow16Bits",
                    [] { return playTone(kBrick, 70000, 500); },
                    {{"03 70 11 F4 01", 2, "03 00"}},
                    0},
        CommandCase{"PlayToneBrickStatus",
                    [] { return playTone(kBrick, 440, 65536 + 200); },
                    {{"03 B8 01 C8 00", 2, "03 BD"}},
                    0xBD},
        CommandCase{"SetMotorPowerKeepsTheReportedState",
                    [] { return setMotorPower(kBrick, 1, -100); },
                    {{"06 01", 24, kOutputState}, {"04 01 9C 05 01 EC 10 68 01 00 00 00", 2, "04 00"}},
                    0},
        CommandCase{"SetMotorPowerLow8Bits",
                    [] { return setMotorPower(kBrick, 1, 356); },
                    {{"06 01", 24, kOutputState}, {"04 01 64 05 01 EC 10 68 01 00 00 00", 2, "04 20"}},
                    0x20},
        CommandCase{"RunMotorSendsTheReportedPower",
                    [] { return runMotor(kBrick, 1); },
                    {{"06 01", 24, kOutputState}, {"04 01 32 03 00 EC 20 68 01 00 00 00", 2, "04 00"}},
                    0},
        CommandCase{"StopMotorCoasts",
                    [] { return stopMotor(kBrick, 2, 2); },
                    {{"04 02 00 00 00 00 00 00 00 00 00 00", 2, "04 00"}},
                    0},
        CommandCase{"StopMotorBrakes",
                    [] { return stopMotor(kBrick, 0, 0); },
                    {{"04 00 00 03 01 00 20 00 00 00 00 00", 2, "04 00"}},
                    0},
        CommandCase{"KeepAliveGivesTheStatusNotTheSleepLimit",
                    [] { return keepAlive(kBrick); },
                    {{"0D", 6, "0D 00 C0 27 09 00"}},
                    0},
        CommandCase{
            "BatteryLevel8000", [] { return getBatteryLevel(kBrick); }, {{"0B", 4, "0B 00 40 1F"}}, 8000},
        CommandCase{"BatteryLevelZeroIsASuccess",
                    [] { return getBatteryLevel(kBrick); },
                    {{"0B", 4, "0B 00 00 00"}},
                    0},
        CommandCase{"BatteryLevelTopOfRange",
                    [] { return getBatteryLevel(kBrick); },
                    {{"0B", 4, "0B 00 FF FF"}},
                    65535},
        CommandCase{
            "MotorPowerSigned",
            [] { return getMotorPower(kBrick, 2); },
            {
                {"06 02", 24, "06 00 02 9C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
            },
            -100},
        CommandCase{
            "MotorPowerMinusOneLooksLikeAFailure",
            [] { return getMotorPower(kBrick, 0); },
            {{"06 00", 24, "06 00 00 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}},
            -1},
        CommandCase{
            "MotorPowerDespiteBrickStatus",
            [] { return getMotorPower(kBrick, 1); },
            {{"06 01", 24, "06 20 01 1E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}},
            30},
        CommandCase{"SensorValue300",
                    [] { return getSensorValue(kBrick, 3); },
                    {{"07 03", 15, "07 00 03 01 00 01 20 FF 03 FF 03 2C 01 00 00"}},
                    300},
        CommandCase{"SensorValueMinusOne",
                    [] { return getSensorValue(kBrick, 0); },
                    {{"07 00", 15, "07 00 00 01 00 01 20 00 00 00 00 FF FF 00 00"}},
                    -1},
        CommandCase{"SensorValueMostNegative",
                    [] { return getSensorValue(kBrick, 1); },
                    {{"07 01", 15, "07 00 01 01 00 01 20 00 00 00 00 00 80 00 00"}},
                    -32768},
        CommandCase{"StartProgram",
                    [] { return startProgram(kBrick, "Try-Touch.rtm"); },
                    {{"11", 22, "11 EC ''/20"},
                     {"00 54 72 79 2D 54 6F 75 63 68 2E 72 74 6D 00 00 00 00 00 00 00", 2, "00 00"}},
                    0},
        CommandCase{"StartProgramNineteenCharactersMissingFile",
                    [] { return startProgram(kBrick, "ABCDEFGHIJKLMNO.rxe"); },
                    {{"11", 22, "11 EC ''/20"},
                     {"00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 2E 72 78 65 00", 2, "00 C0"}},
                    0xC0},
        // While a program runs, START PROGRAM is never sent.
        CommandCase{"StartProgramWhileOneRuns",
                    [] { return startProgram(kBrick, "Try-Touch.rtm"); },
                    {{"11", 22, "11 00 'Demo.rxe'/20"}},
                    kAProgramRuns},
        CommandCase{"StartProgramWhenTheQuestionFails",
                    [] { return startProgram(kBrick, "Try-Touch.rtm"); },
                    {{"11", 22, "11 00 'Demo.rxe'"}},
                    -1},
        CommandCase{"StopProgram", [] { return stopProgram(kBrick); }, {{"01", 2, "01 00"}}, 0},
        CommandCase{"StopProgramWithNoneRunning",
                    [] { return stopProgram(kBrick); },
                    {{"01", 2, "01 EC"}},
                    kNoActiveProgram}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Holds no reply and no expected value, because the test applies the same list of outcomes to
// every row.
struct FailureCase {
    const char* name;
    std::function<int32_t()> call;
};

// A failing case prints its name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Kept apart from CommandBytes because here each command is run once per outcome, and only its
// first exchange is scripted.
class CommandFailure : public testing::TestWithParam<FailureCase> {};

// Every command fails the same way at its first exchange; for the read-then-write commands the
// write is then never sent.
TEST_P(CommandFailure, GivesTheClampedStatusAndSendsNothingMore) {
    // The status is what the driver reports about the exchange, not the status byte inside the
    // brick's reply.
    struct Outcome {
        int32_t status;
        std::string replyHex;
        int32_t expected;
    };
    // Positive driver statuses are warnings and collapse to -1, since a positive result would be
    // taken for a brick status; negative ones pass through so the caller can tell the cause.
    // Opcode 0E is sent by none of the commands in the table, so that reply is a wrong echo for
    // each of them.
    const std::vector<Outcome> outcomes = {
        {2, "", -1},                                 // a warning
        {NXT_ERR_LINK_LOST, "", NXT_ERR_LINK_LOST},  // an error, unchanged
        {0, "0E 00 00 00", -1},                      // status 0 but another opcode echoed
        {0, "00 00", -1},                            // nothing echoed
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(std::to_string(o.status) + " " + o.replyHex);
        // A fresh script for each outcome keeps the call count below at one and stops a reply left
        // over from the previous round being used.
        scripted::Driver& driver = scripted::reset();
        driver.queue("iNXT_sendDirectCommand", {o.status, {}, {}, hex(o.replyHex)});
        const int32_t result = GetParam().call();
        // Proves that the commands with two exchanges stop after a bad first one: setMotorPower
        // and runMotor must not write a state they could not read, and startProgram must not start
        // anything while it is unknown whether a program runs.
        ASSERT_EQ(driver.calls.size(), 1u);
        // A zero-filled reply does echo opcode 00 (START PROGRAM).
        if (o.replyHex == "00 00" && driver.calls[0].bytes.at(0) == 0x00) continue;
        EXPECT_EQ(result, o.expected);
    }
}

// The arguments are all acceptable ones, so a negative result can only come from the scripted
// exchange. getCurrentProgramName returns a struct, and its status field follows the same rule as
// the plain results.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandFailure,
    testing::Values(FailureCase{"playSoundFile", [] { return playSoundFile(kBrick, "a.rso", 0); }},
                    FailureCase{"playTone", [] { return playTone(kBrick, 440, 100); }},
                    FailureCase{"setMotorPower", [] { return setMotorPower(kBrick, 0, 50); }},
                    FailureCase{"runMotor", [] { return runMotor(kBrick, 0); }},
                    FailureCase{"stopMotor", [] { return stopMotor(kBrick, 0, 1); }},
                    FailureCase{"keepAlive", [] { return keepAlive(kBrick); }},
                    FailureCase{"getBatteryLevel", [] { return getBatteryLevel(kBrick); }},
                    FailureCase{"getMotorPower", [] { return getMotorPower(kBrick, 0); }},
                    FailureCase{"getSensorValue", [] { return getSensorValue(kBrick, 0); }},
                    FailureCase{"startProgram", [] { return startProgram(kBrick, "a.rxe"); }},
                    FailureCase{"stopProgram", [] { return stopProgram(kBrick); }},
                    FailureCase{"getCurrentProgramName",
                                [] { return getCurrentProgramName(kBrick).status; }}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The driver reports success and the echo matches in these rows, so the length of the reply is the
// only sign that something is wrong.
struct ShortReplyCase {
    const char* name;
    std::function<int32_t()> call;
    std::string replyHex;  // the echo and status 0, and fewer bytes than the command's reply has
};

void PrintTo(const ShortReplyCase& c, std::ostream* os) { *os << c.name; }

// A suite of its own because the replies must fit the command: each row needs its own opcode and
// its own point of cutting.
class ShortReply : public testing::TestWithParam<ShortReplyCase> {};

// Fields past the end of a cut-off reply were never received: no value may be read from them.
TEST_P(ShortReply, IsAFailureNotAValue) {
    // The driver status is 0, so nothing but the missing bytes can turn the result into a failure.
    scripted::Driver& driver = scripted::reset();
    driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(GetParam().replyHex)});
    EXPECT_EQ(GetParam().call(), -1);
}

// The whole reply is required, not just the wanted field. SensorOneByteShort has 14 of 15 bytes
// and still contains 2C 01, which would read as 300, and MotorPowerCutAfterPower contains 0x32,
// which would read as 50; both must give -1. The same holds for keepAlive, which returns only the
// status byte but still needs the sleep limit to be there.
INSTANTIATE_TEST_SUITE_P(
    ValueCommands, ShortReply,
    testing::Values(ShortReplyCase{"BatteryOneByteShort", [] { return getBatteryLevel(kBrick); }, "0B 00 61"},
                    ShortReplyCase{"BatteryWithoutValue", [] { return getBatteryLevel(kBrick); }, "0B 00"},
                    ShortReplyCase{"SensorWithoutValues", [] { return getSensorValue(kBrick, 0); }, "07 00"},
                    ShortReplyCase{"SensorOneByteShort", [] { return getSensorValue(kBrick, 0); },
                                   "07 00 00 01 00 01 20 00 00 00 00 2C 01 00"},
                    ShortReplyCase{"MotorPowerCutAfterPower", [] { return getMotorPower(kBrick, 0); },
                                   "06 00 00 32"},
                    ShortReplyCase{"KeepAliveWithoutSleepLimit", [] { return keepAlive(kBrick); }, "0D 00"},
                    ShortReplyCase{"ToneWithoutStatus", [] { return playTone(kBrick, 440, 100); }, "03"}),
    [](const testing::TestParamInfo<ShortReplyCase>& info) { return std::string(info.param.name); });

// Complements the parameterised suite, which stops at the first exchange: here the read succeeds
// and the write is what fails.
TEST(CommandFailure, AFailedWriteAfterAGoodReadIsTheResult) {
    for (const auto& [status, expected] :
         std::vector<std::pair<int32_t, int32_t>>{{NXT_ERR_TIMEOUT, NXT_ERR_TIMEOUT}, {1, -1}}) {
        scripted::Driver& driver = scripted::reset();
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(kOutputState)});
        // The second queued reply answers the write. A timeout comes back unchanged, and warning 1
        // becomes -1, just as for a first exchange.
        driver.queue("iNXT_sendDirectCommand", {status, {}, {}, {}});
        EXPECT_EQ(setMotorPower(kBrick, 1, 10), expected);
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(kOutputState)});
        // The write sends opcode 04, so an answer beginning with 06 belongs to another command and
        // is refused despite its status 0.
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex("06 00")});  // wrong echo
        EXPECT_EQ(runMotor(kBrick, 1), -1);
        // The driver is not reset between the two commands, so this counts a read and a write for
        // each: both writes were really attempted.
        EXPECT_EQ(driver.calls.size(), 4u);
    }
}

// The field is twenty bytes and one is needed for the closing zero, so nineteen characters is the
// longest name that fits. A longer name is refused rather than shortened, since a shortened one
// could name a different file.
TEST(PlaySoundFile, RefusesANameTheFieldCannotHoldAndSendsNothing) {
    scripted::Driver& driver = scripted::reset();
    EXPECT_EQ(playSoundFile(kBrick, "ABCDEFGHIJKLMNOP.rso", 0), -1);  // 20 characters
    EXPECT_EQ(playSoundFile(kBrick, std::string(255, 'x'), 0), -1);
    // An empty call list shows that the name is checked before the driver is touched.
    EXPECT_TRUE(driver.calls.empty());
}

// The check comes even before the question whether a program runs, which would otherwise show up
// as a recorded call.
TEST(StartProgram, RefusesANameTheFieldCannotHoldAndSendsNothing) {
    scripted::Driver& driver = scripted::reset();
    EXPECT_EQ(startProgram(kBrick, "ABCDEFGHIJKLMNOP.rxe"), -1);  // 20 characters
    // The explicit length 7 keeps the zero byte inside the string; built from the literal alone it
    // would end after "a". In the telegram such a name would look like the shorter "a" followed by
    // padding.
    EXPECT_EQ(startProgram(kBrick, std::string("a\0b.rxe", 7)), -1);
    EXPECT_TRUE(driver.calls.empty());
}

// A brick status other than 0 comes with an empty file name, so callers must look at the status
// before using the name.
TEST(CurrentProgramName, NameOrTheBrickStatus) {
    struct Case {
        std::string replyHex;  // after the echoed opcode 11
        int32_t status;
        std::string fileName;
    };
    const std::vector<Case> cases = {
        {"00 44 65 6D 6F 2E 72 78 65 00 00 00 00 00 00 00 00 00 00 00 00", 0, "Demo.rxe"},
        // A name filling all twenty bytes of the field, without a terminating zero byte.
        {"00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54", 0, "ABCDEFGHIJKLMNOPQRST"},
        {"EC 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", kNoActiveProgram, ""},
    };
    for (const Case& c : cases) {
        scripted::Driver& driver = scripted::reset();
        // The table leaves out the echoed opcode, so 11 is put in front here; without it each
        // reply would fail as a wrong echo.
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex("11 " + c.replyHex)});
        const CurrentProgram program = getCurrentProgramName(kBrick);
        EXPECT_EQ(program.status, c.status) << c.replyHex;
        EXPECT_EQ(program.fileName, c.fileName) << c.replyHex;
        ASSERT_EQ(driver.calls.size(), 1u);
        EXPECT_EQ(toHex(driver.calls[0].bytes), "11");
        // The last two numbers are lengths: one command byte out, and 22 back for the echo, the
        // status and the twenty-byte name.
        EXPECT_EQ(driver.calls[0].numbers, (std::vector<int64_t>{kBrick, 1, 1, 22}));
    }
}

// The zeros are fixed text, not padding to a width: one goes before each major number, one after
// the protocol's minor and one before the firmware's minor. So 2, 3, 4, 5 gives 02.30 / 04.05, and
// 124 gives 1240 rather than being cut.
TEST(VersionText, PadsWithTheFixedZerosOnly) {
    struct Case {
        std::vector<uint8_t> versions;  // protocol major, minor, firmware major, minor
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{1, 124, 1, 28}, "01.1240 / 01.028"}, {{0, 0, 0, 0}, "00.00 / 00.00"},
        {{2, 3, 4, 5}, "02.30 / 04.05"},       {{255, 255, 255, 255}, "0255.2550 / 0255.0255"},
        {{10, 0, 1, 31}, "010.00 / 01.031"},
    };
    for (const Case& c : cases) {
        scripted::reset().queue("iNXT_getFirmwareVersion", {0, {}, {}, c.versions});
        EXPECT_EQ(getVersionText(kBrick), c.expected);
    }
}

TEST(BrickInformation, FailuresBecomeStatusTextOrNegativeValues) {
    struct Case {
        int32_t status;
        std::string text;
        int32_t freeFlash;
    };
    // A warning such as 7 becomes -1, and errors keep their number. The text functions return that
    // number as decimal text, so a caller showing the text shows the status.
    for (const Case& c : std::vector<Case>{{7, "-1", -1},
                                           {NXT_ERR_TIMEOUT, "-110", NXT_ERR_TIMEOUT},
                                           {NXT_ERR_BRICK_UNDEFINED_ERROR, "-1138", -1138}}) {
        scripted::Driver& driver = scripted::reset();
        // Two replies are queued because getBrickName and getFreeFlash each ask for the device
        // information themselves. They carry a plausible name and size, so a function that ignored
        // the status would return those and fail the test.
        for (int i = 0; i < 2; ++i) driver.queue("iNXT_getDeviceInfo", {c.status, 4000, "NXT", {}});
        driver.queue("iNXT_getFirmwareVersion", {c.status, {}, {}, {1, 124, 1, 29}});
        EXPECT_EQ(getBrickName(kBrick), c.text);
        EXPECT_EQ(getFreeFlash(kBrick), c.freeFlash);
        EXPECT_EQ(getVersionText(kBrick), c.text);
    }
}

}  // namespace

TEST(WaitForProgramState, AsksUntilTheStateIsReachedOrTheExchangeFails) {
    const std::string running = "11 00 44 65 6D 6F 2E 72 78 65 00 00 00 00 00 00 00 00 00 00 00 00";
    const std::string none = "11 EC 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    // The wait takes a condition on the whole answer, so a caller can wait for a start, a stop or
    // a particular file name.
    const auto stopped = [](const CurrentProgram& p) { return p.status == kNoActiveProgram; };

    scripted::Driver& driver = scripted::reset();
    for (int i = 0; i < 3; ++i) driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(running)});
    driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(none)});
    EXPECT_EQ(waitForProgramState(kBrick, stopped, 5000).status, kNoActiveProgram);
    // Three answers say that a program runs and the fourth that none does. Exactly four calls
    // means the wait neither stopped early nor asked again after the condition held.
    EXPECT_EQ(driver.callsOf("iNXT_sendDirectCommand").size(), 4u);

    // A lost brick ends the wait at once instead of being asked until the bound.
    scripted::Driver& failing = scripted::reset();
    failing.queue("iNXT_sendDirectCommand", {NXT_ERR_LINK_LOST, {}, {}, {}});
    // The condition is false for a lost link too, so the wait has to check for a negative status
    // on its own; otherwise it would go on asking.
    EXPECT_LT(waitForProgramState(kBrick, stopped, 5000).status, 0);
    EXPECT_EQ(failing.callsOf("iNXT_sendDirectCommand").size(), 1u);

    // With no time left the brick is still asked once, and its answer is what the caller sees.
    scripted::Driver& late = scripted::reset();
    late.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(running)});
    const CurrentProgram last = waitForProgramState(kBrick, stopped, 0);
    // Running out of time is not marked as an error: the last answer is returned with its status
    // 0. A caller must test the condition again to know whether the state was reached.
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.fileName, "Demo.rxe");
    EXPECT_EQ(late.callsOf("iNXT_sendDirectCommand").size(), 1u);
}

// Names must have equal length as well as equal letters. In Windows-1252 the bytes F6 and D6 are
// the two cases of one letter and differ by 0x20, exactly as ASCII cases do, so folding by that
// bit without checking for ASCII letters would wrongly match them.
TEST(SameBrickFileName, IgnoresAsciiCaseOnly) {
    EXPECT_TRUE(sameBrickFileName("Demo.RXE", "demo.rxe"));
    EXPECT_TRUE(sameBrickFileName("", ""));
    EXPECT_FALSE(sameBrickFileName("Demo.rxe", "Demo.rx"));
    EXPECT_FALSE(sameBrickFileName("Demo.rxe", "Demo.rxf"));
    // Only ASCII letters are folded; bytes above 0x7F are compared as they are.
    EXPECT_FALSE(sameBrickFileName("\xF6.rxe", "\xD6.rxe"));
}
