// SPDX-License-Identifier: GPL-3.0-or-later
// READ IO MAP and SET BRICK NAME against hex telegrams: the request layouts, and a READ IO MAP
// reply taken only when it answers this module and this count with all its data.
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "io_map_commands.h"
#include "nxt_driver.h"
#include "test_support.h"

using namespace nxtdriver;
using drivertest::hex;
using drivertest::toHex;

namespace {

// Numbers go out low byte first: module 0x000A0001 becomes 01 00 0A 00, offset 119 becomes 77 00
// and count 55 becomes 37 00. The five letters of the name are followed by eleven zeros, filling a
// field of 16 bytes.
TEST(IoMapEncoding, RequestsHaveTheirWireLayout) {
    EXPECT_EQ(toHex(syscmd::encodeReadIoMap(0x000A0001, 119, 55)), "01 94 01 00 0A 00 77 00 37 00");
    EXPECT_EQ(toHex(syscmd::encodeSetBrickName("Robby")),
              "01 98 52 6F 62 62 79 00 00 00 00 00 00 00 00 00 00 00");
}

struct IoMapReplyCase {
    const char* label;
    const char* replyHex;
    int32_t status;
};

// A failing case prints its name, not its bytes.
void PrintTo(const IoMapReplyCase& c, std::ostream* os) { *os << c.label; }

class IoMapReplyDecoding : public testing::TestWithParam<IoMapReplyCase> {};

// Every reply is decoded as the answer to a read of 3 bytes from module 0x000A0001. The data is
// compared only on success.
TEST_P(IoMapReplyDecoding, TakesOnlyTheAnswerToThisRead) {
    std::array<uint8_t, 3> data{};
    EXPECT_EQ(syscmd::decodeReadIoMap(hex(GetParam().replyHex), 0x000A0001, 3, data), GetParam().status);
    if (GetParam().status == NXT_OK) {
        EXPECT_EQ(toHex({data.begin(), data.end()}), "AA BB CC");
    }
}

// After the status byte come four bytes of module, two of count, then the data. PastTheEnd also
// carries count 0 instead of 3, so the brick's own error must win over the count mismatch.
INSTANTIATE_TEST_SUITE_P(
    Replies, IoMapReplyDecoding,
    testing::Values(
        IoMapReplyCase{"Whole", "02 94 00 01 00 0A 00 03 00 AA BB CC", NXT_OK},
        IoMapReplyCase{"DataCut", "02 94 00 01 00 0A 00 03 00 AA BB", NXT_ERR_SHORT_REPLY},
        IoMapReplyCase{"OtherModule", "02 94 00 01 00 0B 00 03 00 AA BB CC", NXT_ERR_MALFORMED_REPLY},
        IoMapReplyCase{"OtherCount", "02 94 00 01 00 0A 00 02 00 AA BB CC", NXT_ERR_MALFORMED_REPLY},
        IoMapReplyCase{"PastTheEnd", "02 94 91 01 00 0A 00 00 00 00 00 00", NXT_ERR_BRICK_OUT_OF_BOUNDARY},
        IoMapReplyCase{"OtherOpcode", "02 95 00 01 00 0A 00 03 00 AA BB CC", NXT_ERR_OPCODE_MISMATCH}),
    [](const testing::TestParamInfo<IoMapReplyCase>& info) { return std::string(info.param.label); });

}  // namespace
