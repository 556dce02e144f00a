// SPDX-License-Identifier: GPL-3.0-or-later
// The link's result rules for every operation that wraps one driver call, checked against the
// scripted driver: the value, 1, the iterator itself or 0, the status unchanged, or the decimal
// text of the clamped status, for success, a warning and errors.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <variant>

#include "brick_link.h"
#include "nxt_driver.h"
#include "scripted_driver.h"

namespace {

using Result = std::variant<int32_t, std::string>;

// Value and Action fail alike, with the clamped status, and differ only in what success gives: the
// driver's number or a plain 1. Advance hides the status behind 0, End passes it through
// unclamped, and Text spells the clamped status in decimal.
enum class Kind { Value, Action, Advance, End, Text };

struct SingleCallCase {
    const char* name;
    // Serves both as the key the reply is queued under and as the one operation the driver must
    // have recorded, so it has to match the scripted driver's spelling exactly.
    const char* driverOperation;
    Kind kind;
    scripted::Reply success;  // the driver's answer with status 0
    // The variant's alternative counts in the comparison: the number -1 and the text "-1" are not
    // equal, so a case also pins the type of its result.
    Result expectedOnSuccess;
    // Held back as a function because it must run after the reset and the queueing, once for each
    // status tried.
    std::function<Result()> call;
};

// GoogleTest finds this through the argument's type and prints the case's name in its messages.
// Without it the struct would appear as a dump of bytes.
void PrintTo(const SingleCallCase& c, std::ostream* os) { *os << c.name; }

Result expectedFor(const SingleCallCase& c, int32_t status) {
    if (status == 0) return c.expectedOnSuccess;
    // Errors stay as they are and positive warnings become -1: a status of 3 gives min(3, -1) =
    // -1, while -101 stays -101. Status 0 has already been answered above.
    const int32_t clamped = std::min(status, -1);
    switch (c.kind) {
        case Kind::Value:
        case Kind::Action:
            return clamped;
        case Kind::Advance:
            return 0;
        case Kind::End:
            // With status 3 an End case expects 3, where a Value case would expect -1.
            return status;
        case Kind::Text:
            return std::to_string(clamped);
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return 0;
}

// Holds no state, because what a case needs is set up anew for each status. It only binds the case
// type to the parameterized test.
class SingleCallResult : public testing::TestWithParam<SingleCallCase> {};

TEST_P(SingleCallResult, FollowsTheRuleOfItsKind) {
    const SingleCallCase& c = GetParam();
    // A warning, errors of the transport and of the brick, and success.
    for (const int32_t status : {0, 3, int32_t{NXT_ERR_TIMEOUT}, int32_t{NXT_ERR_BRICK_FILE_NOT_FOUND}}) {
        SCOPED_TRACE("driver status " + std::to_string(status));
        // A fresh driver for each status keeps the calls recorded for the previous one out of the
        // check on the operations below.
        scripted::Driver& driver = scripted::reset();
        // The success reply is kept and only its status changes, so a failing reply still carries
        // its number. With value 7 and status 3, createBrickSearch must give -1, which shows that
        // the status decides and not the number.
        scripted::Reply reply = c.success;
        reply.status = status;
        driver.queue(c.driverOperation, reply);
        EXPECT_EQ(c.call(), expectedFor(c, status));
        // Catches an additional driver call as well as a wrong one. A failed ASSERT leaves the
        // test, so the remaining statuses of that case are then not tried.
        ASSERT_EQ(driver.operations(), std::vector<std::string>{c.driverOperation});
    }
}

// The writeBrickFile case passes all four bytes but scripts 3 as the number written, so its result
// must come from the driver and not from the count. The argument test passes a count of 3, so
// there the last byte must not arrive.
const uint8_t kSomeBytes[4] = {1, 2, 3, 4};

// Scripts a successful reply's number alone; text and bytes stay empty, so the operation fills
// them with its defaults.
scripted::Reply valued(int64_t value) {
    scripted::Reply reply;
    reply.value = value;
    return reply;
}
// Takes a std::string so that a zero byte inside the text survives as far as the driver's name
// buffer.
scripted::Reply named(const std::string& text) {
    scripted::Reply reply;
    reply.text = text;
    return reply;
}

// The scripted handles 12, 22, 32 and 42 lie one above the driver's defaults 11, 21, 31 and 41, so
// a result that ignored the queued reply would show. The lambda at the end turns each case's name
// into a test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, SingleCallResult,
    testing::Values(
        SingleCallCase{"createBrickSearch", "createNXTIterator", Kind::Value, valued(7), 7,
                       [] { return Result{createBrickSearch(0, 0)}; }},
        SingleCallCase{
            "nextBrick", "iNXTIterator_advance", Kind::Advance, {}, 7, [] { return Result{nextBrick(7)}; }},
        SingleCallCase{"getResourceName", "iNXTIterator_getName", Kind::Text,
                       named("USB0::0X0694::0X0002::0016530A757B::RAW"),
                       std::string("USB0::0X0694::0X0002::0016530A757B::RAW"),
                       [] { return Result{getResourceName(7)}; }},
        SingleCallCase{"closeBrickSearch",
                       "destroyNXTIterator",
                       Kind::End,
                       {},
                       0,
                       [] { return Result{closeBrickSearch(7)}; }},
        SingleCallCase{"getBrickName", "iNXT_getDeviceInfo", Kind::Text, named("Robo\xF6"),
                       std::string("Robo\xF6"), [] { return Result{getBrickName(100)}; }},
        SingleCallCase{"getFreeFlash", "iNXT_getDeviceInfo", Kind::Value, valued(121124), 121124,
                       [] { return Result{getFreeFlash(100)}; }},
        SingleCallCase{"getVersionText",
                       "iNXT_getFirmwareVersion",
                       Kind::Text,
                       {0, {}, {}, {1, 124, 1, 29}},
                       std::string("01.1240 / 01.029"),
                       [] { return Result{getVersionText(100)}; }},
        SingleCallCase{"createBrickFile", "iNXT_createFile", Kind::Value, valued(12), 12,
                       [] { return Result{createBrickFile(100, "Woops.rso")}; }},
        SingleCallCase{"openBrickFileForWrite",
                       "iFile_openForWrite",
                       Kind::Action,
                       {},
                       1,
                       [] { return Result{openBrickFileForWrite(12, 4)}; }},
        SingleCallCase{"writeBrickFile", "iFile_write", Kind::Value, valued(3), 3,
                       [] { return Result{writeBrickFile(12, kSomeBytes, 4)}; }},
        SingleCallCase{
            "closeBrickFile", "iFile_close", Kind::Action, {}, 1, [] { return Result{closeBrickFile(12)}; }},
        SingleCallCase{"getBrickFileSize", "iFile_getSize", Kind::Value, valued(4084), 4084,
                       [] { return Result{getBrickFileSize(12)}; }},
        SingleCallCase{"openBrickFileForRead",
                       "iFile_openForRead",
                       Kind::Action,
                       {},
                       1,
                       [] { return Result{openBrickFileForRead(12)}; }},
        SingleCallCase{"readBrickFile", "iFile_read", Kind::Value, valued(8), 8,
                       [] {
                           // The reply scripts a count without bytes, so the scripted driver
                           // copies nothing into this buffer and only the returned count is
                           // compared.
                           uint8_t target[8];
                           return Result{readBrickFile(12, target, 8)};
                       }},
        SingleCallCase{"destroyBrickFile",
                       "iNXT_destroyFile",
                       Kind::Action,
                       {},
                       1,
                       [] { return Result{destroyBrickFile(100, 12)}; }},
        SingleCallCase{"createFileSearch", "iNXT_createFileIterator", Kind::Value, valued(22), 22,
                       [] { return Result{createFileSearch(100, "*.*")}; }},
        SingleCallCase{"getFileName", "iFileIterator_getName", Kind::Text, named("! Click.rso"),
                       std::string("! Click.rso"), [] { return Result{getFileName(22)}; }},
        SingleCallCase{
            "nextFile", "iFileIterator_advance", Kind::Advance, {}, 22, [] { return Result{nextFile(22)}; }},
        SingleCallCase{"closeFileSearch",
                       "iNXT_destroyFileIterator",
                       Kind::End,
                       {},
                       0,
                       [] { return Result{closeFileSearch(100, 22)}; }},
        SingleCallCase{"createModuleSearch", "iNXT_createModuleIterator", Kind::Value, valued(32), 32,
                       [] { return Result{createModuleSearch(100, "*.*")}; }},
        SingleCallCase{"getModule", "iModuleIterator_getModule", Kind::Value, valued(42), 42,
                       [] { return Result{getModule(32)}; }},
        SingleCallCase{"getModuleName", "iModuleIterator_getName", Kind::Text, named("Low Speed.mod"),
                       std::string("Low Speed.mod"), [] { return Result{getModuleName(32)}; }},
        SingleCallCase{"getModuleSize", "iModule_getModuleSize", Kind::Value, valued(32828), 32828,
                       [] { return Result{getModuleSize(42)}; }},
        SingleCallCase{"getModuleId", "iModule_getModuleID", Kind::Value, valued(0x000B0001), 0x000B0001,
                       [] { return Result{getModuleId(42)}; }},
        SingleCallCase{"releaseModule",
                       "iNXT_destroyModule",
                       Kind::Action,
                       {},
                       1,
                       [] { return Result{releaseModule(100, 42)}; }},
        // A module search moves on and ends through the file-iterator operations.
        SingleCallCase{"nextModule",
                       "iFileIterator_advance",
                       Kind::Advance,
                       {},
                       32,
                       [] { return Result{nextModule(32)}; }},
        SingleCallCase{"closeModuleSearch",
                       "iNXT_destroyFileIterator",
                       Kind::End,
                       {},
                       0,
                       [] { return Result{closeModuleSearch(100, 32)}; }}),
    [](const testing::TestParamInfo<SingleCallCase>& info) { return std::string(info.param.name); });

// Nothing is queued, so the driver answers with its defaults and the results are ignored; only the
// recorded arguments matter here.
TEST(SingleCallArguments, ReachTheDriverAsGiven) {
    scripted::Driver& driver = scripted::reset();
    writeBrickFile(12, kSomeBytes, 3);
    // 70000 does not fit in 16 bits, where it would shrink to 4464, so the check below shows that
    // the size travels at full width.
    openBrickFileForWrite(12, 70000);
    // The brick's handle must come first and the iterator second; the two different numbers would
    // reveal a swap.
    closeModuleSearch(100, 32);
    // With no bricks listed this search fails by default, but the call is recorded before the
    // answer is chosen.
    createBrickSearch(1, 10000);
    // Must be an ASSERT, since the lines below index the four calls directly.
    ASSERT_EQ(driver.calls.size(), 4u);
    EXPECT_EQ(driver.calls[0].numbers, (std::vector<int64_t>{12, 3}));
    EXPECT_EQ(driver.calls[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(driver.calls[1].numbers, (std::vector<int64_t>{12, 70000}));
    EXPECT_EQ(driver.calls[2].numbers, (std::vector<int64_t>{100, 32}));
    EXPECT_EQ(driver.calls[3].numbers, (std::vector<int64_t>{1, 10000}));
}

TEST(SingleCallArguments, NameQueriesStopAtTheFirstZeroByteAndKeepEightBitText) {
    scripted::Driver& driver = scripted::reset();
    // The explicit length of 13 covers 8 bytes of name, the zero byte and "tail"; without it the
    // string would end at the zero. The expected result is the first 8 bytes, with FC and DF still
    // single bytes and not converted to UTF-8.
    driver.queue("iFileIterator_getName", named(std::string("Gr\xFC\xDF.rso\0tail", 13)));
    EXPECT_EQ(getFileName(22), "Gr\xFC\xDF.rso");
}

// Handles of 0 or less go to the driver unchanged, and its failure comes back.
TEST(HandlesOfZeroOrLess, AreHandedToTheDriverAndItsFailureReturned) {
    // Covers the boundary value 0 and two negative handles, the last of which has the same number
    // as the invalid-handle status.
    for (const int32_t handle : {0, -1, -101}) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        scripted::Driver& driver = scripted::reset();
        EXPECT_EQ(getBatteryLevel(handle), NXT_ERR_INVALID_HANDLE);
        EXPECT_EQ(keepAlive(handle), NXT_ERR_INVALID_HANDLE);
        // A text query has no number to return, so the failure arrives as the status in decimal.
        EXPECT_EQ(getBrickName(handle), "-101");
        EXPECT_EQ(getFreeFlash(handle), NXT_ERR_INVALID_HANDLE);
        EXPECT_EQ(createBrickFile(handle, "a.txt"), NXT_ERR_INVALID_HANDLE);
        // The one call of the seven whose result does not tell the reason, because a failed
        // advance gives 0.
        EXPECT_EQ(nextFile(handle), 0);
        // The brick handle is valid and only the iterator is bad. The scripted driver checks the
        // smaller of the two, min(100, -1) = -1, and so refuses the call.
        EXPECT_EQ(closeFileSearch(100, handle), NXT_ERR_INVALID_HANDLE);
        // Seven calls for seven queries show that the link turned none of them away by itself.
        ASSERT_EQ(driver.calls.size(), 7u);
        // Leaves out the last call, closeFileSearch, whose first number is the brick 100; its
        // iterator is checked after the loop.
        for (size_t i = 0; i + 1 < driver.calls.size(); ++i) {
            EXPECT_EQ(driver.calls[i].numbers.at(0), handle) << driver.calls[i].operation;
        }
        EXPECT_EQ(driver.calls.back().numbers.at(1), handle);
    }
}

// Even 0 becomes -1, so a caller has to deal with success before it clamps. The cases sit on both
// sides of the border at -1 and at both ends of the 32-bit range.
TEST(ClampStatus, GivesTheSmallerOfStatusAndMinusOne) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, -1},
                                                            {1, -1},
                                                            {255, -1},
                                                            {-1, -1},
                                                            {-2, -2},
                                                            {NXT_ERR_LINK_LOST, NXT_ERR_LINK_LOST},
                                                            {INT32_MIN, INT32_MIN},
                                                            {INT32_MAX, -1}};
    for (const auto& [status, expected] : cases) EXPECT_EQ(clampStatus(status), expected) << status;
}

// Text the driver would receive cut short at a zero byte is refused without a driver call.
TEST(NamesWithAZeroByte, AreRefusedWithoutADriverCall) {
    scripted::Driver& driver = scripted::reset();
    // The length 11 counts 5 bytes, the zero byte and 5 more. Passed on as a C string it would
    // name "a.rso", a different file from the one asked for.
    const std::string cut("a.rso\0b.rso", 11);
    EXPECT_EQ(createBrickFile(100, cut), -1);
    EXPECT_EQ(createFileSearch(100, cut), -1);
    EXPECT_EQ(createModuleSearch(100, cut), -1);
    EXPECT_EQ(playSoundFile(100, cut, 0), -1);
    // Only the sign is fixed for this function here, unlike the exact -1 of the calls above.
    EXPECT_LT(deleteBrickFile(100, cut), 0);
    EXPECT_TRUE(driver.calls.empty());
}

// Success needs both steps. If the removal gives anything but 0, even a warning such as 4, the
// file object is left alone and the clamped removal status is the result.
TEST(RemoveBrickFile, DestroysTheObjectOnlyAfterARemoval) {
    struct Case {
        int32_t removeStatus;
        int32_t destroyStatus;
        int32_t expected;
        std::vector<std::string> operations;
    };
    const std::vector<Case> cases = {
        {0, 0, 1, {"iFile_remove", "iNXT_destroyFile"}},
        {0, 2, -1, {"iFile_remove", "iNXT_destroyFile"}},
        {0, NXT_ERR_INVALID_HANDLE, NXT_ERR_INVALID_HANDLE, {"iFile_remove", "iNXT_destroyFile"}},
        {NXT_ERR_BRICK_FILE_NOT_FOUND, 0, NXT_ERR_BRICK_FILE_NOT_FOUND, {"iFile_remove"}},
        {4, 0, -1, {"iFile_remove"}},
    };
    for (const Case& c : cases) {
        scripted::Driver& driver = scripted::reset();
        driver.queue("iFile_remove", {c.removeStatus, {}, {}, {}});
        // Queued in every case, even where the destroy must not happen; the next reset discards an
        // unused reply.
        driver.queue("iNXT_destroyFile", {c.destroyStatus, {}, {}, {}});
        EXPECT_EQ(removeBrickFile(100, 12), c.expected) << c.removeStatus << "/" << c.destroyStatus;
        // Compares the whole list, so both the order and the absence of a destroy after a failed
        // removal are checked.
        EXPECT_EQ(driver.operations(), c.operations);
    }
}

// Deleting by name goes through a file object: create it, then remove the file. A failure of
// either step gives its clamped status, so a warning of 5 on the create or 1 on the removal both
// end as -1.
TEST(DeleteBrickFile, GivesOneOrANegativeStatusNeverZero) {
    struct Case {
        int32_t createStatus;
        std::optional<int64_t> createdFile;  // empty: the scripted driver's file handle
        int32_t removeStatus;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {0, {}, 0, 1},
        {0, {}, NXT_ERR_BRICK_FILE_NOT_FOUND, NXT_ERR_BRICK_FILE_NOT_FOUND},
        {0, {}, 1, -1},
        {NXT_ERR_INVALID_HANDLE, {}, 0, NXT_ERR_INVALID_HANDLE},
        {5, {}, 0, -1},
        // No file object, yet no failure status: nothing to remove, and no 0 to pass for success.
        {0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        scripted::Driver& driver = scripted::reset();
        // An empty createdFile lets the driver fall back to its default handle 11, while a 0 held
        // in the optional is really returned as the handle.
        driver.queue("iNXT_createFile", {c.createStatus, c.createdFile, {}, {}});
        driver.queue("iFile_remove", {c.removeStatus, {}, {}, {}});
        EXPECT_EQ(deleteBrickFile(100, "Woops.rso"), c.expected)
            << c.createStatus << "/" << c.createdFile.value_or(-1) << "/" << c.removeStatus;
        // Looks at single operations and not at the full list, so the test leaves open what else
        // is called after the removal.
        const auto creates = driver.callsOf("iNXT_createFile");
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_EQ(creates[0].texts, std::vector<std::string>{"Woops.rso"});
        // An empty optional does not equal 0, so this holds only for a failed create or for the
        // case that scripts handle 0.
        if (c.createStatus != 0 || c.createdFile == 0) {
            EXPECT_TRUE(driver.callsOf("iFile_remove").empty());
        }
    }
}

}  // namespace
