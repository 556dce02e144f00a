// SPDX-License-Identifier: GPL-3.0-or-later
// The driver operations against a scripted transport: exact telegrams on the wire, and replies
// no correct brick sends (short, foreign, mismatched, oversized), which must fail cleanly without
// reading past their end; and a transport fault, which loses the connection for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "nxt_driver.h"
#include "test_support.h"
#include "transport.h"

using namespace drivertest;

namespace {

class ScriptedBrick : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = std::make_shared<ScriptLog>();
        int32_t status = 0;
        nxt_ = nxtdriver::openBrickOnTransport(std::make_unique<ScriptedTransport>(log_), &status);
        ASSERT_EQ(status, NXT_OK);
        ASSERT_GT(nxt_, 0);
    }

    void script(const std::string& replyHex) {
        std::lock_guard lock(log_->mutex);
        log_->steps.push_back(ScriptStep{hex(replyHex)});
    }
    void scriptFault(int32_t receiveStatus) {
        std::lock_guard lock(log_->mutex);
        log_->steps.push_back(ScriptStep{{}, NXT_OK, receiveStatus});
    }
    std::vector<std::string> sentHex() {
        std::lock_guard lock(log_->mutex);
        std::vector<std::string> sent;
        for (const auto& telegram : log_->sent) sent.push_back(toHex(telegram));
        return sent;
    }

    // FIND FIRST found the name with the given size on handle 0, and the CLOSE of that search.
    void scriptListed(const std::string& name, uint8_t sizeBytes) {
        std::string reply = "02 86 00 00";
        char byte[4];
        for (size_t i = 0; i < 20; ++i) {
            std::snprintf(byte, sizeof byte, " %02X",
                          i < name.size() ? static_cast<unsigned char>(name[i]) : 0);
            reply += byte;
        }
        std::snprintf(byte, sizeof byte, " %02X", sizeBytes);
        script(reply + byte + " 00 00 00");
        script("02 84 00 00");
    }

    // data.bin, listed with 100 bytes and opened for reading on brick handle 2: its file object,
    // or 0 (the test failed) when the opening did not succeed.
    int32_t openListedDataFile() {
        scriptListed("data.bin", 100);
        script("02 80 00 02 64 00 00 00");  // OPEN READ: handle 2, 100 bytes
        int32_t status = 0;
        const int32_t file = nFANTOM100_iNXT_createFile(nxt_, "data.bin", &status);
        nFANTOM100_iFile_openForRead(file, &status);
        EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
        return status == NXT_OK ? file : 0;
    }

    DriverSession session_;
    std::shared_ptr<ScriptLog> log_;
    int32_t nxt_ = 0;
};

// OPEN READ of an empty file would close the brick's handle 0 and keep the empty file open on
// the brick; the driver learns the size from a search and never sends it for such a file.
TEST_F(ScriptedBrick, FileListedEmptyIsSizedAndOpenedWithoutOpenRead) {
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt_, "e.txt", &status);
    scriptListed("e.txt", 0);
    EXPECT_EQ(nFANTOM100_iFile_getSize(file, &status), 0u);
    EXPECT_EQ(status, NXT_OK);
    scriptListed("e.txt", 0);
    nFANTOM100_iFile_openForRead(file, &status);
    EXPECT_EQ(status, NXT_OK);
    uint8_t buffer[4] = {};
    EXPECT_EQ(nFANTOM100_iFile_read(file, buffer, sizeof buffer, &status), 0u);
    EXPECT_EQ(status, NXT_ERR_BRICK_END_OF_FILE);
    nFANTOM100_iFile_close(file, &status);
    EXPECT_EQ(status, NXT_OK);
    const std::string findFirst = "01 86 65 2E 74 78 74 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_EQ(sentHex(), (std::vector<std::string>{findFirst, "01 84 00", findFirst, "01 84 00"}));
}

TEST_F(ScriptedBrick, NameHoldingAStarIsRefusedWithoutAnExchange) {
    int32_t status = 0;
    for (const char* name : {"a*b.rso", "*.*", "*", "x.*"}) {
        EXPECT_EQ(nFANTOM100_iNXT_createFile(nxt_, name, &status), 0) << name;
        EXPECT_EQ(status, NXT_ERR_PATTERN_NAME) << name;
    }
    EXPECT_TRUE(sentHex().empty());
}

TEST_F(ScriptedBrick, DirectCommandAddsAndStripsTheTypeByte) {
    script("02 0B 00 40 1F");
    const uint8_t command[] = {0x0B};
    uint8_t response[4] = {};
    int32_t status = 0;
    const uint32_t stored =
        nFANTOM100_iNXT_sendDirectCommand(nxt_, 1, command, 1, response, sizeof(response), &status);
    EXPECT_EQ(status, NXT_OK);
    ASSERT_EQ(stored, 4u);
    EXPECT_EQ(toHex({response, response + 4}), "0B 00 40 1F");
    EXPECT_EQ(sentHex(), std::vector<std::string>{"00 0B"});
}

TEST_F(ScriptedBrick, DirectCommandWithoutReplyReadsNothing) {
    const uint8_t command[] = {0x03, 0xB8, 0x01, 0xF4, 0x01};
    int32_t status = 0;
    EXPECT_EQ(nFANTOM100_iNXT_sendDirectCommand(nxt_, 0, command, 5, nullptr, 0, &status), 0u);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(sentHex(), std::vector<std::string>{"80 03 B8 01 F4 01"});
    // The next exchange still gets its own reply, not a stale one.
    script("02 88 00 7C 01 1D 01");
    uint8_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt_, &protocolMajor, &protocolMinor, &firmwareMajor, &firmwareMinor,
                                       &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMinor, 124);
}

struct BadReplyCase {
    const char* label;
    const char* replyHex;
    uint32_t responseSize;
    int32_t expected;
};

// A failing case prints its name, not its bytes.
void PrintTo(const BadReplyCase& c, std::ostream* os) { *os << c.label; }

class BadDirectReply : public ScriptedBrick, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(BadDirectReply, FailsWithoutTouchingBytesBeyondTheReply) {
    script(GetParam().replyHex);
    const uint8_t command[] = {0x0B};
    uint8_t response[8];
    std::memset(response, 0xEE, sizeof(response));
    int32_t status = 0;
    nFANTOM100_iNXT_sendDirectCommand(nxt_, 1, command, 1, response, GetParam().responseSize, &status);
    EXPECT_EQ(status, GetParam().expected) << nxtStatusName(status);
    for (uint32_t i = GetParam().responseSize; i < sizeof(response); ++i) EXPECT_EQ(response[i], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadDirectReply,
    ::testing::Values(BadReplyCase{"empty", "", 4, NXT_ERR_SHORT_REPLY},
                      BadReplyCase{"wrong type", "01 0B 00 40 1F", 4, NXT_ERR_MALFORMED_REPLY},
                      BadReplyCase{"wrong echo", "02 0D 00 40 1F", 4, NXT_ERR_OPCODE_MISMATCH},
                      BadReplyCase{"no status byte", "02 0B", 4, NXT_ERR_SHORT_REPLY},
                      BadReplyCase{"longer than the buffer", "02 0B 00 40 1F", 3, NXT_ERR_REPLY_TOO_LARGE}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (char& c : name) {
            if (c == ' ' || c == ',') c = '_';
        }
        return name;
    });

TEST_F(ScriptedBrick, ReadStopsAtAShortReplyAndKeepsWhatCameBefore) {
    const int32_t file = openListedDataFile();
    ASSERT_GT(file, 0);
    int32_t status = 0;
    std::string first = "02 82 00 02 3A 00";
    for (int i = 0; i < 58; ++i) first += " 11";
    script(first);
    script("02 82 00 02 2A 00 22 22");  // claims 42 bytes, carries 2
    uint8_t buffer[100] = {};
    const uint32_t moved = nFANTOM100_iFile_read(file, buffer, sizeof(buffer), &status);
    EXPECT_EQ(status, NXT_ERR_SHORT_REPLY);
    EXPECT_EQ(moved, 58u);
    EXPECT_EQ(buffer[57], 0x11);
    EXPECT_EQ(buffer[58], 0x00);
    // The chunks were computed from the size OPEN READ reported: 58, then the remaining 42.
    const std::vector<std::string> sent = sentHex();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3], "01 82 02 3A 00");
    EXPECT_EQ(sent[4], "01 82 02 2A 00");
}

struct ForeignReadReplyCase {
    const char* label;
    std::string secondReplyHex;  // the reply to the second READ (handle 02, 42 bytes asked)
    int32_t expected;
};

void PrintTo(const ForeignReadReplyCase& c, std::ostream* os) { *os << c.label; }

std::string readReply(const char* handleCountHex, int dataBytes, const char* byteHex) {
    std::string reply = std::string("02 82 00 ") + handleCountHex;
    for (int i = 0; i < dataBytes; ++i) reply += std::string(" ") + byteHex;
    return reply;
}

class ForeignReadReply : public ScriptedBrick, public ::testing::WithParamInterface<ForeignReadReplyCase> {};

// A READ reply that cannot answer the READ just sent (the previous one's, once more and late;
// another handle's; one longer than asked) fails the read with the bytes of the READs before it
// and nothing of the foreign reply's: an upload never ends well with wrong bytes.
TEST_P(ForeignReadReply, FailsTheReadAndKeepsItsBytesOut) {
    const int32_t file = openListedDataFile();
    ASSERT_GT(file, 0);
    int32_t status = 0;
    script(readReply("02 3A 00", 58, "11"));
    script(GetParam().secondReplyHex);
    uint8_t buffer[100];
    std::memset(buffer, 0xEE, sizeof buffer);
    const uint32_t moved = nFANTOM100_iFile_read(file, buffer, sizeof buffer, &status);
    EXPECT_EQ(status, GetParam().expected) << nxtStatusName(status);
    EXPECT_EQ(moved, 58u);
    EXPECT_EQ(buffer[57], 0x11);
    for (size_t i = 58; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
    const std::vector<std::string> sent = sentHex();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4], "01 82 02 2A 00");
}

INSTANTIATE_TEST_SUITE_P(
    SecondRead, ForeignReadReply,
    ::testing::Values(
        ForeignReadReplyCase{"TheFirstReplyAgain", readReply("02 3A 00", 58, "11"), NXT_ERR_MALFORMED_REPLY},
        ForeignReadReplyCase{"AnotherHandle", readReply("03 2A 00", 42, "22"), NXT_ERR_MALFORMED_REPLY},
        ForeignReadReplyCase{"AnotherCount", readReply("02 28 00", 40, "22"), NXT_ERR_MALFORMED_REPLY},
        ForeignReadReplyCase{"LongerThanAsked", readReply("02 2A 00", 43, "22"), NXT_ERR_MALFORMED_REPLY}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptedBrick, TimeoutLosesTheConnectionAndDropsTheTransport) {
    scriptFault(NXT_ERR_TIMEOUT);
    int32_t status = 0;
    nFANTOM100_iNXT_getDeviceInfo(nxt_, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_TIMEOUT);
    {
        std::lock_guard lock(log_->mutex);
        EXPECT_TRUE(log_->destroyed);
    }
    script("02 88 00 7C 01 1D 01");  // never asked for: the connection is gone
    uint8_t major = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt_, &major, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
    EXPECT_EQ(sentHex().size(), 1u);
}

TEST_F(ScriptedBrick, FileIteratorClosesTheSearchHandleAtTheEnd) {
    std::string name = "61 2E 72 73 6F";  // "a.rso"
    for (int i = 5; i < 20; ++i) name += " 00";
    script("02 86 00 03 " + name + " 0A 00 00 00");
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_iNXT_createFileIterator(nxt_, "*.*", &status);
    ASSERT_EQ(status, NXT_OK);
    char buffer[NXT_NAME_BUFFER_SIZE];
    nFANTOM100_iFileIterator_getName(iterator, buffer, &status);
    EXPECT_STREQ(buffer, "a.rso");
    EXPECT_EQ(nFANTOM100_iFileIterator_getSize(iterator, &status), 10u);
    std::string empty;
    for (int i = 0; i < 25; ++i) empty += " 00";
    script("02 87 87" + empty);  // FIND NEXT: no more files; its CLOSE goes without a reply
    nFANTOM100_iFileIterator_advance(iterator, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
    nFANTOM100_iNXT_destroyFileIterator(nxt_, iterator, &status);
    EXPECT_EQ(status, NXT_OK);
    const std::vector<std::string> sent = sentHex();
    ASSERT_EQ(sent.size(), 3u);  // destroying after the end sends no second CLOSE
    EXPECT_EQ(sent[1], "01 87 03");
    EXPECT_EQ(sent[2], "81 84 03");
}

// A search's CLOSE goes without a reply; letting go of the brick before any later answer first
// sends a KEEP ALIVE, whose answer shows the CLOSE carried out. With an answer since, nothing.
TEST_F(ScriptedBrick, LettingGoConfirmsACloseThatWentWithoutAReply) {
    for (const bool answeredSince : {false, true}) {
        if (answeredSince) SetUp();  // a brick of its own, the first one let go
        std::string name = "61 2E 72 73 6F";
        for (int i = 5; i < 20; ++i) name += " 00";
        script("02 86 00 03 " + name + " 0A 00 00 00");
        int32_t status = 0;
        const int32_t iterator = nFANTOM100_iNXT_createFileIterator(nxt_, "*.*", &status);
        ASSERT_EQ(status, NXT_OK);
        nFANTOM100_iNXT_destroyFileIterator(nxt_, iterator, &status);
        if (answeredSince) {
            script("02 88 00 7C 01 1D 01");
            nFANTOM100_iNXT_getFirmwareVersion(nxt_, nullptr, nullptr, nullptr, nullptr, &status);
            ASSERT_EQ(status, NXT_OK);
        }
        script("02 0D 00 60 EA 00 00");
        nFANTOM100_destroyNXT(nxt_, &status);
        const std::vector<std::string> sent = sentHex();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[1], "81 84 03");
        EXPECT_EQ(sent.back(), answeredSince ? "01 88" : "00 0D") << answeredSince;
    }
}

struct EndlessListingCase {
    const char* label;
    bool modules;
    const char* matchHex;  // one match: type, opcode and status left out, search handle 05
    uint8_t firstOpcode, nextOpcode;
    const char* closeHex;  // the telegram that gives search handle 05 back
    int matchesBrickCanHold;
};

void PrintTo(const EndlessListingCase& c, std::ostream* os) { *os << c.label; }

class EndlessListing : public ScriptedBrick, public ::testing::WithParamInterface<EndlessListingCase> {};

// A brick whose FIND NEXT (or REQUEST NEXT MODULE) never reports the end: the listing stops at
// the most a brick can hold, with a failure, and the search handle is given back.
TEST_P(EndlessListing, EndsAtTheBricksLimitWithAFailure) {
    const EndlessListingCase& c = GetParam();
    const auto reply = [&](uint8_t opcode) {
        char head[16];
        std::snprintf(head, sizeof head, "02 %02X 00 ", opcode);
        return std::string(head) + c.matchHex;
    };
    script(reply(c.firstOpcode));
    const int extraReplies = c.matchesBrickCanHold + 50;
    for (int i = 0; i < extraReplies; ++i) script(reply(c.nextOpcode));
    int32_t status = 0;
    const int32_t iterator = c.modules ? nFANTOM100_iNXT_createModuleIterator(nxt_, "*.*", &status)
                                       : nFANTOM100_iNXT_createFileIterator(nxt_, "*.*", &status);
    ASSERT_EQ(status, NXT_OK);
    int matches = 1;
    for (; matches <= extraReplies; ++matches) {
        nFANTOM100_iFileIterator_advance(iterator, &status);
        if (status != NXT_OK) break;
    }
    EXPECT_LT(status, 0);
    EXPECT_EQ(matches, c.matchesBrickCanHold);
    {
        std::lock_guard lock(log_->mutex);
        log_->steps.clear();
    }
    script(reply(0));  // whatever the brick answers to the CLOSE
    nFANTOM100_iFileIterator_advance(iterator, &status);
    EXPECT_LT(status, 0);
    const std::vector<std::string> sent = sentHex();
    // The first, every next one the brick could hold, the one past that, and the CLOSE.
    ASSERT_EQ(sent.size(), static_cast<size_t>(c.matchesBrickCanHold + 2));
    EXPECT_EQ(sent.back(), c.closeHex);
}

std::string nameField(const std::string& nameHex, int nameBytes) {
    std::string field = nameHex;
    for (int i = nameBytes; i < 20; ++i) field += " 00";
    return field;
}

const std::string kFileMatch = "05 " + nameField("61 2E 72 73 6F", 5) + " 0A 00 00 00";
const std::string kModuleMatch = "05 " + nameField("55 69 2E 6D 6F 64", 6) + " 01 00 0C 00 00 00 00 00 00 00";

INSTANTIATE_TEST_SUITE_P(
    Searches, EndlessListing,
    ::testing::Values(EndlessListingCase{"Files", false, kFileMatch.c_str(), 0x86, 0x87, "81 84 05", 127},
                      EndlessListingCase{"Modules", true, kModuleMatch.c_str(), 0x90, 0x91, "01 92 05", 32}),
    [](const auto& info) { return std::string(info.param.label); });

struct ReportedSizeCase {
    const char* label;
    const char* sizeHex;  // u32, little-endian, as OPEN READ reports it
    int32_t expected;
};

void PrintTo(const ReportedSizeCase& c, std::ostream* os) { *os << c.label; }

class ReportedSize : public ScriptedBrick, public ::testing::WithParamInterface<ReportedSizeCase> {};

// No brick file is larger than the brick's flash: a larger size is refused both when the file is
// sized before opening and when it is opened, and the handle the brick took is given back.
TEST_P(ReportedSize, BeyondTheFlashIsRefused) {
    const std::string openReply = std::string("02 80 00 04 ") + GetParam().sizeHex;
    // The listing first (search handle 5 and its CLOSE), then OPEN READ on handle 4.
    const std::string listed = "02 86 00 05 " + nameField("62 69 67 2E 72 64 74", 7) + " 0A 00 00 00";
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt_, "big.rdt", &status);
    script(listed);
    script("02 84 00 05");
    script(openReply);
    script("02 84 00 04");
    nFANTOM100_iFile_getSize(file, &status);
    EXPECT_EQ(status, GetParam().expected);
    script(listed);
    script("02 84 00 05");
    script(openReply);
    script("02 84 00 04");
    nFANTOM100_iFile_openForRead(file, &status);
    EXPECT_EQ(status, GetParam().expected);
    const std::vector<std::string> sent = sentHex();
    const size_t closes = static_cast<size_t>(std::count(sent.begin(), sent.end(), "01 84 04"));
    EXPECT_EQ(closes, GetParam().expected == NXT_OK ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    OpenRead, ReportedSize,
    ::testing::Values(ReportedSizeCase{"WholeFlash", "00 DD 01 00", NXT_OK},
                      ReportedSizeCase{"OneByteMore", "01 DD 01 00", NXT_ERR_MALFORMED_REPLY},
                      ReportedSizeCase{"AlmostTwoGiB", "FF FF FF 7F", NXT_ERR_MALFORMED_REPLY},
                      ReportedSizeCase{"FourGiB", "FF FF FF FF", NXT_ERR_MALFORMED_REPLY}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
