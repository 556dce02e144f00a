// SPDX-License-Identifier: GPL-3.0-or-later
// The telegram codec and the system-command layouts against hex telegrams: what each encoder
// puts on the wire, and how each decoder judges well-formed, short, foreign and failed replies.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"
#include "test_support.h"

using namespace nxtdriver;
using drivertest::hex;
using drivertest::toHex;

namespace {

struct EncodeCase {
    const char* label;
    std::vector<uint8_t> telegram;
    const char* expectedHex;
};

// Pads a name written in hex to the full width of the wire's name field. The caller must give the
// matching byte count, since the text is not measured: "abc.txt" is 7 bytes and gets 13 zero bytes
// to fill 20.
std::string nameField(const std::string& hexName, size_t nameBytes) {
    std::string field = hexName;
    for (size_t i = nameBytes; i < kFileNameFieldBytes; ++i) field += " 00";
    return field;
}

TEST(SystemCommandEncoding, EachRequestHasItsWireLayout) {
    const std::string abcTxt = nameField("61 62 63 2E 74 78 74", 7);  // "abc.txt"
    const std::vector<uint8_t> data = hex("10 20 30");
    // Requests whose layout needs no name field. Numbers go low byte first: a read of 58 bytes is
    // 0x3A, sent as 3A 00, after the handle 05.
    const EncodeCase cases[] = {
        {"get firmware version", syscmd::encodeGetFirmwareVersion(), "01 88"},
        {"get device info", syscmd::encodeGetDeviceInfo(), "01 9B"},
        {"read", syscmd::encodeRead(0x05, 58), "01 82 05 3A 00"},
        {"write", syscmd::encodeWrite(0x03, data), "01 83 03 10 20 30"},
        {"close", syscmd::encodeClose(0x0F), "01 84 0F"},
        {"find next", syscmd::encodeFindNext(0x02), "01 87 02"},
        {"request next module", syscmd::encodeRequestNextModule(0x00), "01 91 00"},
        {"close module handle", syscmd::encodeCloseModuleHandle(0x00), "01 92 00"},
    };
    for (const EncodeCase& c : cases) {
        // The expected text goes through hex and back to toHex, so both sides have the same
        // spacing and a mismatch prints as readable hex.
        EXPECT_EQ(toHex(c.telegram), toHex(hex(c.expectedHex))) << c.label;
    }
    EXPECT_EQ(toHex(syscmd::encodeOpenRead("abc.txt")), toHex(hex("01 80 " + abcTxt)));
    EXPECT_EQ(toHex(syscmd::encodeDelete("abc.txt")), toHex(hex("01 85 " + abcTxt)));
    EXPECT_EQ(toHex(syscmd::encodeFindFirst("abc.txt")), toHex(hex("01 86 " + abcTxt)));
    EXPECT_EQ(toHex(syscmd::encodeRequestFirstModule("abc.txt")), toHex(hex("01 90 " + abcTxt)));
    // The size follows the name field, little-endian: 0x00012345.
    EXPECT_EQ(toHex(syscmd::encodeOpenWrite("abc.txt", 0x12345)),
              toHex(hex("01 81 " + abcTxt + " 45 23 01 00")));
}

// Ties the chunk limits to the telegram size: a change to one constant without the other fails
// here.
TEST(SystemCommandEncoding, LargestChunksFillOneTelegram) {
    const std::vector<uint8_t> data(syscmd::kMaxWriteChunkBytes, 0xAA);
    EXPECT_EQ(syscmd::encodeWrite(1, data).size(), kMaxTelegramBytes);
    // A READ reply carries 6 bytes besides the data.
    EXPECT_EQ(6u + syscmd::kMaxReadChunkBytes, kMaxTelegramBytes);
    // A 19-byte name keeps its NUL in the 20-byte field.
    const std::vector<uint8_t> open = syscmd::encodeOpenRead(std::string(19, 'x'));
    // Two bytes of head and the 20-byte field make 22. The name fills indexes 2 to 20, which
    // leaves 21 for the NUL. The size is asserted because the next two lines index into the
    // telegram.
    ASSERT_EQ(open.size(), 22u);
    EXPECT_EQ(open[20], 'x');
    EXPECT_EQ(open[21], 0);
}

// The first two reads use six of the seven bytes. The third wants two and finds one: it returns 0,
// clears ok() and leaves nothing remaining, so a caller can read several fields and check ok()
// once at the end.
TEST(TelegramReader, ReadsLittleEndianAndStopsAtTheEnd) {
    const std::vector<uint8_t> bytes = hex("34 12 78 56 34 12 AB");
    TelegramReader reader(bytes);
    EXPECT_EQ(reader.getU16(), 0x1234);
    EXPECT_EQ(reader.getU32(), 0x12345678u);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.getU16(), 0);  // only one byte left
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.remaining(), 0u);
}

// A field with no NUL is valid and yields all its bytes. A field longer than the bytes left yields
// an empty name and a failed reader, not the part that was there.
TEST(TelegramReader, NameFieldWithoutNulTakesTheWholeField) {
    const std::vector<uint8_t> bytes = hex("41 42 43 44 45");
    TelegramReader reader(bytes);
    EXPECT_EQ(reader.getNameField(5), "ABCDE");
    TelegramReader overrun(bytes);
    EXPECT_EQ(overrun.getNameField(6), "");
    EXPECT_FALSE(overrun.ok());
}

struct DecodeCase {
    const char* label;
    const char* replyHex;
    int32_t expected;
};

// A failing case prints its name, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class CloseReplyDecoding : public ::testing::TestWithParam<DecodeCase> {};

// The rows fix the order of the checks. A wrong type or opcode is reported as such, and a failure
// status from the brick counts before the length of what follows it: "02 84 93" has no handle
// byte, yet the result is the brick's illegal handle and not a short reply. With status 00 the
// same missing byte is a short reply.
TEST_P(CloseReplyDecoding, JudgesTheReplyHead) {
    syscmd::HandleReply closed;
    EXPECT_EQ(syscmd::decodeClose(hex(GetParam().replyHex), &closed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CloseReplyDecoding,
    ::testing::Values(DecodeCase{"ok", "02 84 00 03", NXT_OK}, DecodeCase{"empty", "", NXT_ERR_SHORT_REPLY},
                      DecodeCase{"not a reply", "01 84 00 03", NXT_ERR_MALFORMED_REPLY},
                      DecodeCase{"type only", "02", NXT_ERR_SHORT_REPLY},
                      DecodeCase{"other opcode", "02 83 00 03", NXT_ERR_OPCODE_MISMATCH},
                      DecodeCase{"no status", "02 84", NXT_ERR_SHORT_REPLY},
                      DecodeCase{"brick refuses", "02 84 88 03", NXT_ERR_BRICK_HANDLE_ALREADY_CLOSED},
                      DecodeCase{"brick refuses, cut short", "02 84 93", NXT_ERR_BRICK_ILLEGAL_HANDLE},
                      DecodeCase{"no handle byte", "02 84 00", NXT_ERR_SHORT_REPLY}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so the other
        // characters are replaced: "brick refuses, cut short" becomes "brick_refuses__cut_short".
        // Labels must still differ after this, as names within a suite must be unique.
        std::string name = info.param.label;
        for (char& c : name) {
            // The cast is needed because isalnum is undefined for a negative char.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// On the wire each minor number comes before its major: 7C 01 is protocol 1.124 and 1D 01 is
// firmware 1.29. The last check drops the final byte, which must give a short reply and not a
// version with a missing part.
TEST(SystemReplyDecoding, FirmwareVersionSwapsMinorAndMajor) {
    syscmd::FirmwareVersion version;
    ASSERT_EQ(syscmd::decodeFirmwareVersion(hex("02 88 00 7C 01 1D 01"), &version), NXT_OK);
    EXPECT_EQ(version.protocolMajor, 1);
    EXPECT_EQ(version.protocolMinor, 124);
    EXPECT_EQ(version.firmwareMajor, 1);
    EXPECT_EQ(version.firmwareMinor, 29);
    EXPECT_EQ(syscmd::decodeFirmwareVersion(hex("02 88 00 7C 01 1D"), &version), NXT_ERR_SHORT_REPLY);
}

TEST(SystemReplyDecoding, DeviceInfoFieldOffsets) {
    // Name "NXT-Fifteen-Chr" fills its 15 bytes without NUL; address MSB first; four link
    // qualities; free flash 121124 = 0x0001D924.
    const std::vector<uint8_t> reply =
        hex("02 9B 00 4E 58 54 2D 46 69 66 74 65 65 6E 2D 43 68 72"
            " 00 16 53 0A 75 7B 00  01 02 03 04  24 D9 01 00");
    // Guards the hand-written bytes: 3 of head, 15 of name, 7 of address, 4 of link quality and 4
    // of free flash make 33.
    ASSERT_EQ(reply.size(), 33u);
    syscmd::DeviceInfo info;
    ASSERT_EQ(syscmd::decodeDeviceInfo(reply, &info), NXT_OK);
    EXPECT_EQ(info.name, "NXT-Fifteen-Chr");
    EXPECT_EQ(toHex({info.btAddress.begin(), info.btAddress.end()}), "00 16 53 0A 75 7B 00");
    EXPECT_EQ(toHex({info.signalStrength.begin(), info.signalStrength.end()}), "01 02 03 04");
    EXPECT_EQ(info.freeFlashBytes, 121124u);
    // Without its last byte the flash size is incomplete, and the whole reply is refused although
    // the name and address are all there.
    const std::vector<uint8_t> cut(reply.begin(), reply.end() - 1);
    EXPECT_EQ(syscmd::decodeDeviceInfo(cut, &info), NXT_ERR_SHORT_REPLY);
}

// After the head come the handle, the count in two bytes and the data. The first reply is a named
// variable because its data is looked at after the call; the later calls pass temporaries, so only
// their status may be used.
TEST(SystemReplyDecoding, ReadMustEchoTheCountAndCarryTheData) {
    syscmd::ReadReply got;
    const std::vector<uint8_t> reply = hex("02 82 00 01 03 00 AA BB CC");  // got.data points into it
    ASSERT_EQ(syscmd::decodeRead(reply, 3, &got), NXT_OK);
    EXPECT_EQ(toHex({got.data.begin(), got.data.end()}), "AA BB CC");
    // The count promises three bytes and two follow, so the reply is short.
    EXPECT_EQ(syscmd::decodeRead(hex("02 82 00 01 03 00 AA BB"), 3, &got), NXT_ERR_SHORT_REPLY);
    // Three bytes follow, but the count says 2 where 3 were asked for: a wrong count is malformed
    // even when enough data is there.
    EXPECT_EQ(syscmd::decodeRead(hex("02 82 00 01 02 00 AA BB CC"), 3, &got), NXT_ERR_MALFORMED_REPLY);
    // The count and length would pass here, so the result can come only from the status byte 0x85.
    EXPECT_EQ(syscmd::decodeRead(hex("02 82 85 01 03 00 AA 00 00"), 3, &got), NXT_ERR_BRICK_END_OF_FILE);
}

// Status 0x84 is a failure, yet the count 07 00 is still stored, so the caller learns how much the
// brick took. The other two replies are a success with 0x3D, or 61 bytes, and one that lacks the
// high byte of its count.
TEST(SystemReplyDecoding, WriteOverflowStillTellsTheCountTaken) {
    syscmd::WriteReply wrote;
    EXPECT_EQ(syscmd::decodeWrite(hex("02 83 84 02 07 00"), &wrote), NXT_ERR_BRICK_EOF_EXPECTED);
    EXPECT_EQ(wrote.countWrittenBytes, 7);
    EXPECT_EQ(syscmd::decodeWrite(hex("02 83 00 02 3D 00"), &wrote), NXT_OK);
    EXPECT_EQ(wrote.countWrittenBytes, 61);
    EXPECT_EQ(syscmd::decodeWrite(hex("02 83 00 02 3D"), &wrote), NXT_ERR_SHORT_REPLY);
}

TEST(SystemReplyDecoding, FindAndModuleLayouts) {
    syscmd::FindReply found;
    const std::string name = nameField("61 2E 72 73 6F", 5);  // "a.rso"
    // The size follows the 20-byte name field, low byte first: 10 27 00 00 is 0x2710, or 10000.
    ASSERT_EQ(syscmd::decodeFind(hex("02 86 00 04 " + name + " 10 27 00 00"), syscmd::kFindFirst, &found),
              NXT_OK);
    EXPECT_EQ(found.handle, 4);
    EXPECT_EQ(found.name, "a.rso");
    EXPECT_EQ(found.sizeBytes, 10000u);
    // A FIND NEXT reply is no answer to a FIND FIRST.
    EXPECT_EQ(syscmd::decodeFind(hex("02 87 00 04 " + name + " 10 27 00 00"), syscmd::kFindFirst, &found),
              NXT_ERR_OPCODE_MISMATCH);

    syscmd::ModuleReply module;
    const std::string comm = nameField("43 6F 6D 6D 2E 6D 6F 64", 8);  // "Comm.mod"
    // Three numbers of different width follow the name: a 4-byte id, a 4-byte module size and a
    // 2-byte map size. So 01 00 05 00 reads as 0x00050001 and 68 07 as 0x0768, or 1896.
    ASSERT_EQ(syscmd::decodeModule(hex("02 90 00 00 " + comm + " 01 00 05 00 00 00 00 00 68 07"),
                                   syscmd::kRequestFirstModule, &module),
              NXT_OK);
    EXPECT_EQ(module.name, "Comm.mod");
    EXPECT_EQ(module.moduleId, 0x00050001u);
    EXPECT_EQ(module.moduleSizeBytes, 0u);
    EXPECT_EQ(module.ioMapSizeBytes, 1896);
    // The reply ends at its status byte, and the brick's own error still comes through instead of
    // a short reply.
    EXPECT_EQ(syscmd::decodeModule(hex("02 91 90"), syscmd::kRequestNextModule, &module),
              NXT_ERR_BRICK_MODULE_NOT_FOUND);
}

// The status has two meanings by table: a finished driver status in kDriverStatuses, but the raw
// reply byte in kBrickStatusBytes. Use everyStatus() where both are wanted, since it turns the
// bytes into driver statuses.
struct NamedStatus {
    int32_t status;
    const char* name;
};

// Every status the driver gives out, with the name a log shows.
#define DRIVER_STATUS(code) \
    { code, #code }
// The macro writes each constant once and takes the expected name from its spelling, so number and
// name cannot drift apart within a row.
constexpr NamedStatus kDriverStatuses[] = {
    DRIVER_STATUS(NXT_OK),
    DRIVER_STATUS(NXT_ERR_NOT_STARTED),
    DRIVER_STATUS(NXT_ERR_INVALID_HANDLE),
    DRIVER_STATUS(NXT_ERR_WRONG_HANDLE_KIND),
    DRIVER_STATUS(NXT_ERR_INVALID_ARGUMENT),
    DRIVER_STATUS(NXT_ERR_NAME_TOO_LONG),
    DRIVER_STATUS(NXT_ERR_NO_BRICK_FOUND),
    DRIVER_STATUS(NXT_ERR_NO_MORE_BRICKS),
    DRIVER_STATUS(NXT_ERR_FILE_STATE),
    DRIVER_STATUS(NXT_ERR_FILE_INCOMPLETE),
    DRIVER_STATUS(NXT_ERR_PATTERN_NAME),
    DRIVER_STATUS(NXT_ERR_TIMEOUT),
    DRIVER_STATUS(NXT_ERR_LINK_LOST),
    DRIVER_STATUS(NXT_ERR_SHORT_REPLY),
    DRIVER_STATUS(NXT_ERR_MALFORMED_REPLY),
    DRIVER_STATUS(NXT_ERR_OPCODE_MISMATCH),
    DRIVER_STATUS(NXT_ERR_OPEN_FAILED),
    DRIVER_STATUS(NXT_ERR_ACCESS_DENIED),
    DRIVER_STATUS(NXT_ERR_FIRMWARE_UPDATE_MODE),
    DRIVER_STATUS(NXT_ERR_DEVICE_BUSY),
    DRIVER_STATUS(NXT_ERR_NOT_AN_NXT),
    DRIVER_STATUS(NXT_ERR_FLASH_VERIFY),
    DRIVER_STATUS(NXT_ERR_FLASH_LOCKED),
    DRIVER_STATUS(NXT_ERR_FLASH_PROGRAMMING),
    DRIVER_STATUS(NXT_ERR_BOOT_NOT_OVER_USB),
    DRIVER_STATUS(NXT_ERR_PROGRAM_RUNNING),
    DRIVER_STATUS(NXT_ERR_USB),
    DRIVER_STATUS(NXT_ERR_IO),
    DRIVER_STATUS(NXT_ERR_REPLY_TOO_LARGE),
    DRIVER_STATUS(NXT_ERR_BT_UNAVAILABLE),
    DRIVER_STATUS(NXT_ERR_BT_NOT_PAIRED),
    DRIVER_STATUS(NXT_ERR_BT_AUTH_FAILED),
    DRIVER_STATUS(NXT_ERR_BT_AUTH_TIMEOUT),
    DRIVER_STATUS(NXT_ERR_BT_AUTH_REJECTED),
    DRIVER_STATUS(NXT_ERR_BT_AUTH_CANCELED),
    DRIVER_STATUS(NXT_ERR_BT_UNREACHABLE),
    DRIVER_STATUS(NXT_ERR_BT_IN_PROGRESS),
    DRIVER_STATUS(NXT_ERR_BT_FAILED),
    DRIVER_STATUS(NXT_ERR_BT_UNKNOWN_DEVICE),
    DRIVER_STATUS(NXT_ERR_BT_INVALID_PASSKEY),
    DRIVER_STATUS(NXT_ERR_BT_NO_ADAPTER),
    DRIVER_STATUS(NXT_ERR_BT_ADAPTER_OFF),
};
#undef DRIVER_STATUS

// Every status byte a brick may answer with, and its name; the driver's status for byte B is
// NXT_ERR_BRICK_STATUS_BASE - B.
constexpr NamedStatus kBrickStatusBytes[] = {
    {0x81, "BRICK_NO_MORE_HANDLES"},     {0x82, "BRICK_NO_SPACE"},
    {0x83, "BRICK_NO_MORE_FILES"},       {0x84, "BRICK_EOF_EXPECTED"},
    {0x85, "BRICK_END_OF_FILE"},         {0x86, "BRICK_NOT_LINEAR_FILE"},
    {0x87, "BRICK_FILE_NOT_FOUND"},      {0x88, "BRICK_HANDLE_ALREADY_CLOSED"},
    {0x89, "BRICK_NO_LINEAR_SPACE"},     {0x8A, "BRICK_UNDEFINED_ERROR"},
    {0x8B, "BRICK_FILE_IS_BUSY"},        {0x8C, "BRICK_NO_WRITE_BUFFERS"},
    {0x8D, "BRICK_APPEND_NOT_POSSIBLE"}, {0x8E, "BRICK_FILE_IS_FULL"},
    {0x8F, "BRICK_FILE_EXISTS"},         {0x90, "BRICK_MODULE_NOT_FOUND"},
    {0x91, "BRICK_OUT_OF_BOUNDARY"},     {0x92, "BRICK_ILLEGAL_FILE_NAME"},
    {0x93, "BRICK_ILLEGAL_HANDLE"},      {0x94, "BRICK_BT_BUSY"},
    {0x95, "BRICK_BT_CONNECT_FAIL"},     {0x96, "BRICK_BT_TIMEOUT"},
    {0x97, "BRICK_FILE_TX_TIMEOUT"},     {0x98, "BRICK_FILE_TX_DST_EXISTS"},
    {0x99, "BRICK_FILE_TX_SRC_MISSING"}, {0x9A, "BRICK_FILE_TX_STREAM_ERROR"},
    {0x9B, "BRICK_FILE_TX_CLOSE_ERROR"},
};

// Joins both tables into one list of driver statuses. Each brick byte is subtracted from the base,
// so the row 0x87 becomes NXT_ERR_BRICK_STATUS_BASE - 0x87 under the same name.
std::vector<NamedStatus> everyStatus() {
    std::vector<NamedStatus> statuses(std::begin(kDriverStatuses), std::end(kDriverStatuses));
    for (const NamedStatus& brick : kBrickStatusBytes) {
        statuses.push_back({NXT_ERR_BRICK_STATUS_BASE - brick.status, brick.name});
    }
    return statuses;
}

void PrintTo(const NamedStatus& status, std::ostream* out) {
    *out << status.name << " (" << status.status << ")";
}

class StatusNames : public testing::TestWithParam<NamedStatus> {};

TEST_P(StatusNames, EachStatusHasItsOwnName) {
    // Compares the text, not the pointers, so any difference in spelling fails.
    EXPECT_STREQ(nxtStatusName(GetParam().status), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(EveryStatus, StatusNames, testing::ValuesIn(everyStatus()),
                         [](const testing::TestParamInfo<NamedStatus>& info) {
                             // The status name becomes the test name, so it must be made of
                             // letters, digits and underscores, and no two rows may share one.
                             return std::string(info.param.name);
                         });

// A status given a name later, without a row above, would go unchecked.
TEST(StatusNamesOutsideTheTable, EveryNamedCodeHasARowAbove) {
    std::set<int32_t> listed;
    for (const NamedStatus& status : everyStatus()) listed.insert(status.status);
    // Walks down from -1 to the base minus 0xFF, so it covers the status of every possible reply
    // byte as well as the codes between. Zero and positive values are not scanned.
    for (int32_t code = -1; code > NXT_ERR_BRICK_STATUS_BASE - 0x100; --code) {
        const std::string name = nxtStatusName(code);
        // These two names are the fallbacks for codes without a name of their own; any other
        // answer means the code is named and must be in the tables.
        if (name == "UNKNOWN_STATUS" || name == "BRICK_STATUS_UNNAMED") continue;
        EXPECT_TRUE(listed.contains(code)) << name << " (" << code << ") is named but has no row";
    }
}

// Fixes the fallback names. 0xC0 fits in a status byte but has no row above, so it is still
// reported as coming from the brick, while the negative codes -129 and -99999 are plainly unknown.
// The positive value 5 is named a warning, not an error.
TEST(StatusNamesOutsideTheTable, SayWhatKindOfCodeTheyAre) {
    EXPECT_STREQ(nxtStatusName(-99999), "UNKNOWN_STATUS");
    EXPECT_STREQ(nxtStatusName(-129), "UNKNOWN_STATUS");
    EXPECT_STREQ(nxtStatusName(NXT_ERR_BRICK_STATUS_BASE - 0xC0), "BRICK_STATUS_UNNAMED");
    EXPECT_STREQ(nxtStatusName(5), "WARNING");
}

}  // namespace
