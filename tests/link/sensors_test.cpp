// SPDX-License-Identifier: GPL-3.0-or-later
// Sensor types, input readings and I2C register reads against the scripted driver: the telegram
// bytes and lengths, the fields read from the replies, and the order of the low-speed exchanges
// with their failures.
#include <gtest/gtest.h>

#include "brick_link.h"
#include "nxt_driver.h"
#include "scripted_driver.h"
#include "support/hex.h"

using testsupport::hex;
using testsupport::toHex;

namespace {

// The handle the scripted driver gives to the first brick it opens. It is positive, so calls
// without a queued reply succeed.
constexpr BrickHandle kBrick = 100;

TEST(SetInputMode, SendsPortTypeAndModeAndGivesTheStatusByte) {
    const struct {
        int32_t port, type, mode;
        std::string replyHex;
        std::string commandHex;
        // The second byte of the reply. C0 arrives as the positive number 192, which keeps a
        // refusal by the brick apart from the negative driver errors.
        int32_t expected;
    } cases[] = {
        {0, sensortype::kSwitch, sensormode::kBoolean, "05 00", "05 00 01 20", 0},
        {3, sensortype::kLowSpeed9V, sensormode::kRaw, "05 00", "05 03 0B 00", 0},
        {4, sensortype::kTemperature, sensormode::kCelsius, "05 C0", "05 04 02 A0", 0xC0},
    };
    // Port 4 goes out like the others: the telegram is sent, and the brick's own C0 comes back as
    // the result.
    for (const auto& c : cases) {
        scripted::Driver& driver = scripted::reset();
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(c.replyHex)});
        EXPECT_EQ(setInputMode(kBrick, c.port, c.type, c.mode), c.expected) << c.commandHex;
        ASSERT_EQ(driver.calls.size(), 1u);
        EXPECT_EQ(toHex(driver.calls[0].bytes), c.commandHex);
        // The brick, a response wanted, 4 command bytes and room for a 2-byte reply.
        EXPECT_EQ(driver.calls[0].numbers, (std::vector<int64_t>{kBrick, 1, 4, 2}));
    }
}

TEST(GetInputValues, ReadsEveryFieldOfTheReply) {
    scripted::Driver& driver = scripted::reset();
    // port 2, valid, not calibrated, type 05, mode 80, raw 0x0234, normalized 0x0233, scaled -2
    driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex("07 00 02 01 00 05 80 34 02 33 02 FE FF 33 02")});
    const InputReading reading = getInputValues(kBrick, 2);
    EXPECT_EQ(toHex(driver.calls.at(0).bytes), "07 02");
    // Two command bytes are sent and room is made for 15 reply bytes, the length of the scripted
    // telegram.
    EXPECT_EQ(driver.calls[0].numbers, (std::vector<int64_t>{kBrick, 1, 2, 15}));
    EXPECT_EQ(reading.status, 0);
    EXPECT_TRUE(reading.valid);
    EXPECT_EQ(reading.type, 0x05);
    EXPECT_EQ(reading.mode, 0x80);
    // The low byte comes first in the telegram: 34 02 reads as 0x0234.
    EXPECT_EQ(reading.raw, 0x234);
    EXPECT_EQ(reading.normalized, 0x233);
    // FE FF is 0xFFFE, which must be read as a signed 16-bit number to give -2 and not 65534.
    EXPECT_EQ(reading.scaled, -2);

    // The fourth byte is now 00, which makes the reading invalid although the exchange succeeded.
    driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex("07 00 01 00 00 01 20 00 00 00 00 00 00 00 00")});
    EXPECT_FALSE(getInputValues(kBrick, 1).valid);
    // No reply bytes arrive with this error, so the driver's status has to be passed on without
    // reading any fields.
    driver.queue("iNXT_sendDirectCommand", {NXT_ERR_LINK_LOST, {}, {}, {}});
    EXPECT_EQ(getInputValues(kBrick, 1).status, NXT_ERR_LINK_LOST);
}

struct I2cCase {
    const char* name;
    // One reply for each expected command. A surplus exchange would get the driver's default echo
    // and show up in the list of commands sent.
    std::vector<std::string> repliesHex;  // in exchange order
    std::vector<std::string> commandsHex;
    // Positive for a status byte from the brick, such as DD, and -1 for a reply that does not fit
    // the command.
    int32_t status;
    std::string bytesHex;
};

void PrintTo(const I2cCase& c, std::ostream* os) { *os << c.name; }

class I2cRead : public testing::TestWithParam<I2cCase> {};

TEST_P(I2cRead, WritesWaitsAndReads) {
    const I2cCase& c = GetParam();
    scripted::Driver& driver = scripted::reset();
    for (const std::string& reply : c.repliesHex)
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex(reply)});
    // Asks port 3 for one byte from register 42 of the device at address 02, the request that
    // kWrite spells out.
    const LowSpeedData data = readI2cRegisters(kBrick, 3, 0x02, 0x42, 1);
    EXPECT_EQ(data.status, c.status);
    EXPECT_EQ(toHex(data.bytes), c.bytesHex);
    std::vector<std::string> sent;
    for (const scripted::DriverCall& call : driver.calls) sent.push_back(toHex(call.bytes));
    // Comparing the full sequence checks the order of write, status and read as well as the number
    // of repeats.
    EXPECT_EQ(sent, c.commandsHex);
}

// In kWrite, 03 is the port, 02 the number of bytes to send, 01 the number to read back, and 02 42
// the bytes sent.
const std::string kWrite = "0F 03 02 01 02 42", kStatus = "0E 03", kRead = "10 03";

// A status of 20 makes the link ask again, while DD ends the exchange at once. In a read reply the
// third byte is the count, so only 2A is kept from "10 00 01 2A" and the zeros after it are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Transactions, I2cRead,
    testing::Values(I2cCase{"ReadyAtOnce",
                            {"0F 00", "0E 00 01", "10 00 01 2A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                            {kWrite, kStatus, kRead},
                            0,
                            "2A"},
                    I2cCase{"PendingThenReady",
                            {"0F 00", "0E 20 00", "0E 20 00", "0E 00 01",
                             "10 00 01 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                            {kWrite, kStatus, kStatus, kStatus, kRead},
                            0,
                            "FF"},
                    // Right after the type was set the brick answers E0 for a moment.
                    I2cCase{"ChannelNotReadyYet",
                            {"0F E0", "0F E0", "0F 00", "0E 00 01",
                             "10 00 01 2A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                            {kWrite, kWrite, kWrite, kStatus, kRead},
                            0,
                            "2A"},
                    I2cCase{"BusError", {"0F 00", "0E DD 00"}, {kWrite, kStatus}, 0xDD, ""},
                    I2cCase{"ReadRefused",
                            {"0F 00", "0E 00 01", "10 DD 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
                            {kWrite, kStatus, kRead},
                            0xDD,
                            ""},
                    I2cCase{"WrongEchoOnStatus", {"0F 00", "0F 00 01"}, {kWrite, kStatus}, -1, ""}),
    [](const testing::TestParamInfo<I2cCase>& info) { return std::string(info.param.name); });

// A port that is not set up for I2C keeps answering E0: the retries end within the wait's
// bound, and the brick's status is the result.
TEST(I2cRead, APortNeverSetUpEndsWithItsStatus) {
    scripted::Driver& driver = scripted::reset();
    // Queues one more refusal just before each call takes its reply, so the supply never runs out
    // however often the link retries.
    driver.beforeCall = [&driver](const std::string&) {
        driver.queue("iNXT_sendDirectCommand", {0, {}, {}, hex("0F E0")});
    };
    const LowSpeedData data = readI2cRegisters(kBrick, 3, 0x02, 0x42, 1);
    driver.beforeCall = nullptr;
    EXPECT_EQ(data.status, kLowSpeedNotReady);
    EXPECT_TRUE(data.bytes.empty());
    const std::vector<scripted::DriverCall> calls = driver.callsOf("iNXT_sendDirectCommand");
    // Only shows that a retry took place; the exact number is left open.
    EXPECT_GT(calls.size(), 1u);
    // No status or read telegram may follow a write that was never accepted.
    for (const scripted::DriverCall& call : calls) EXPECT_EQ(toHex(call.bytes), kWrite);
}

TEST(I2cRead, RefusesACountTheBufferCannotHoldAndSendsNothing) {
    scripted::Driver& driver = scripted::reset();
    // The counts 0 and 17 lie just outside the accepted range of 1 to 16.
    EXPECT_EQ(readI2cRegisters(kBrick, 0, 0x02, 0x42, 0).status, -1);
    EXPECT_EQ(readI2cRegisters(kBrick, 0, 0x02, 0x42, 17).status, -1);
    EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
