// SPDX-License-Identifier: GPL-3.0-or-later
// Handles the driver did not give out for the purpose: 0, negative, unknown, destroyed, and
// of the wrong kind, for every operation that takes a handle, as one table. None may reach a
// brick; and everything fails with NXT_ERR_NOT_STARTED once the driver is closed.
#include <gtest/gtest.h>

#include <functional>

#include "fake_usb.h"
#include "nxt_driver.h"
#include "test_support.h"
#include "transport.h"

using namespace drivertest;

namespace {

// The handle kind an operation expects for the argument under test. The table test only asks
// whether it is Brick, because a brick handle is a wrong one for all the other kinds.
enum class Kind { NxtIterator, Brick, File, FileIterator, ModuleIterator, Module };

// One row of the table: call passes the handle under test and reports through status, while its
// other arguments are fixed inside the lambda.
struct Operation {
    const char* name;
    Kind kind;
    std::function<void(int32_t handle, int32_t* status)> call;
};

// Builds the rows around a live brick. Functions that take two handles capture that brick, so h is
// the only doubtful one. iNXT_destroyFile has two rows, since either of its handles may be the bad
// one: first h stands for the brick, then for the file.
std::vector<Operation> operations(int32_t brick) {
    // Static, because the lambdas run after this function has returned and use the buffers without
    // capturing them. The rows share them, and nothing checks what they hold.
    static char name[NXT_NAME_BUFFER_SIZE];
    static uint8_t bytes[64];
    // An automatic array, so the lambda that needs it captures it by value. The closure then holds
    // its own copy of the byte, which lives on after the return.
    const uint8_t command[] = {0x0B};
    return {
        {"iNXTIterator_getName", Kind::NxtIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXTIterator_getName(h, name, s); }},
        {"iNXTIterator_advance", Kind::NxtIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXTIterator_advance(h, s); }},
        {"iNXTIterator_getNXT", Kind::NxtIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXTIterator_getNXT(h, s); }},
        {"destroyNXTIterator", Kind::NxtIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_destroyNXTIterator(h, s); }},
        {"iNXT_getDeviceInfo", Kind::Brick,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXT_getDeviceInfo(h, name, bytes, bytes, nullptr, s); }},
        {"iNXT_getFirmwareVersion", Kind::Brick,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXT_getFirmwareVersion(h, bytes, bytes, bytes, bytes, s); }},
        {"iNXT_sendDirectCommand", Kind::Brick,
         [command](int32_t h, int32_t* s) {
             // One command byte and room for four reply bytes are well-formed arguments, which
             // leaves the handle as the only reason to fail.
             nFANTOM100_iNXT_sendDirectCommand(h, 1, command, 1, bytes, 4, s);
         }},
        {"iNXT_createFile", Kind::Brick,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXT_createFile(h, "a.txt", s); }},
        {"iNXT_createFileIterator", Kind::Brick,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXT_createFileIterator(h, "*.*", s); }},
        {"iNXT_createModuleIterator", Kind::Brick,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXT_createModuleIterator(h, "*.*", s); }},
        {"destroyNXT", Kind::Brick, [](int32_t h, int32_t* s) { nFANTOM100_destroyNXT(h, s); }},
        {"iNXT_destroyFile (brick)", Kind::Brick,
         [](int32_t h, int32_t* s) { nFANTOM100_iNXT_destroyFile(h, 1, s); }},
        {"iNXT_destroyFile (file)", Kind::File,
         [brick](int32_t h, int32_t* s) { nFANTOM100_iNXT_destroyFile(brick, h, s); }},
        {"iFile_openForRead", Kind::File, [](int32_t h, int32_t* s) { nFANTOM100_iFile_openForRead(h, s); }},
        {"iFile_openForWrite", Kind::File,
         [](int32_t h, int32_t* s) { nFANTOM100_iFile_openForWrite(h, 10, s); }},
        {"iFile_close", Kind::File, [](int32_t h, int32_t* s) { nFANTOM100_iFile_close(h, s); }},
        {"iFile_remove", Kind::File, [](int32_t h, int32_t* s) { nFANTOM100_iFile_remove(h, s); }},
        {"iFile_read", Kind::File, [](int32_t h, int32_t* s) { nFANTOM100_iFile_read(h, bytes, 4, s); }},
        {"iFile_write", Kind::File, [](int32_t h, int32_t* s) { nFANTOM100_iFile_write(h, bytes, 4, s); }},
        {"iFile_getSize", Kind::File, [](int32_t h, int32_t* s) { nFANTOM100_iFile_getSize(h, s); }},
        {"iNXT_destroyFileIterator", Kind::FileIterator,
         [brick](int32_t h, int32_t* s) { nFANTOM100_iNXT_destroyFileIterator(brick, h, s); }},
        {"iFileIterator_advance", Kind::FileIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iFileIterator_advance(h, s); }},
        {"iFileIterator_getName", Kind::FileIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iFileIterator_getName(h, name, s); }},
        {"iFileIterator_getSize", Kind::FileIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iFileIterator_getSize(h, s); }},
        {"iModuleIterator_getName", Kind::ModuleIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iModuleIterator_getName(h, name, s); }},
        {"iModuleIterator_getModule", Kind::ModuleIterator,
         [](int32_t h, int32_t* s) { nFANTOM100_iModuleIterator_getModule(h, s); }},
        {"iNXT_destroyModule", Kind::Module,
         [brick](int32_t h, int32_t* s) { nFANTOM100_iNXT_destroyModule(brick, h, s); }},
        {"iModule_getModuleSize", Kind::Module,
         [](int32_t h, int32_t* s) { nFANTOM100_iModule_getModuleSize(h, s); }},
        {"iModule_getModuleID", Kind::Module,
         [](int32_t h, int32_t* s) { nFANTOM100_iModule_getModuleID(h, s); }},
    };
}

// Holds one live brick, one live file and one destroyed file handle on a scripted transport whose
// log shows what was sent.
class HandleTable : public ::testing::Test {
protected:
    // Opening the brick and creating or destroying file handles must send nothing here, because
    // the table test expects the log to be empty from the start of the connection. The order
    // brick, file, destroyed also matters: the reuse test compares the numbers in that order.
    void SetUp() override {
        log_ = std::make_shared<ScriptLog>();
        int32_t status = 0;
        // The driver takes ownership of the transport, so the test keeps its view of the traffic
        // through the shared log.
        brick_ = nxtdriver::openBrickOnTransport(std::make_unique<ScriptedTransport>(log_), &status);
        ASSERT_GT(brick_, 0);
        file_ = nFANTOM100_iNXT_createFile(brick_, "a.txt", &status);
        ASSERT_GT(file_, 0);
        // The number is kept after the destroy, giving a handle that was valid once, unlike the
        // made-up "unknown" one.
        destroyed_ = nFANTOM100_iNXT_createFile(brick_, "b.txt", &status);
        nFANTOM100_iNXT_destroyFile(brick_, destroyed_, &status);
        ASSERT_EQ(status, NXT_OK);
    }

    // Takes the log's mutex for the read, so the count is right even if another thread is adding a
    // telegram.
    size_t telegramsSent() {
        std::lock_guard lock(log_->mutex);
        return log_->sent.size();
    }

    // Declared before session_, so it is constructed first and destroyed last: the fake bus is in
    // place for the whole life of the session.
    FakeUsb noUsb_;  // keeps the host's USB bus out of the test
    DriverSession session_;
    std::shared_ptr<ScriptLog> log_;
    int32_t brick_ = 0, file_ = 0, destroyed_ = 0;
};

// Runs each operation with five bad handles. iFile_close, for example, gets 0, -5, 1073741824, the
// destroyed file and the brick. Wrong-kind calls must leave the handle alone: if destroyNXT took
// file_ away, the brick rows after it would see an invalid handle instead of one of the wrong
// kind.
TEST_F(HandleTable, HandlesNotGivenOutFailWithoutAnExchange) {
    for (const Operation& op : operations(brick_)) {
        // A valid handle of another kind: the file for brick operations, else the brick.
        const int32_t otherKind = op.kind == Kind::Brick ? file_ : brick_;
        // The destroyed handle was a file, yet brick operations also expect NXT_ERR_INVALID_HANDLE
        // for it: the kind only matters while a handle is live.
        const struct {
            const char* label;
            int32_t handle;
            int32_t expected;
        } cases[] = {
            {"zero", 0, NXT_ERR_INVALID_HANDLE},
            {"negative", -5, NXT_ERR_INVALID_HANDLE},
            {"unknown", 1 << 30, NXT_ERR_INVALID_HANDLE},
            {"destroyed", destroyed_, NXT_ERR_INVALID_HANDLE},
            {"wrong kind", otherKind, NXT_ERR_WRONG_HANDLE_KIND},
        };
        for (const auto& c : cases) {
            int32_t status = 77;  // a stale value is overwritten
            op.call(c.handle, &status);
            EXPECT_EQ(status, c.expected)
                << op.name << " with a " << c.label << " handle: " << nxtStatusName(status);
        }
    }
    // Counted once after the whole table, so a single telegram from any row fails the test.
    EXPECT_EQ(telegramsSent(), 0u);
}

// Numbers must rise across kinds, bricks and files alike. If the brick were 1, the file 2 and the
// destroyed file 3, the next file must get 4 or more; getting 3 again would let a stale handle
// reach a new object.
TEST_F(HandleTable, HandlesArePositiveAndNeverReused) {
    int32_t status = 0;
    const int32_t next = nFANTOM100_iNXT_createFile(brick_, "c.txt", &status);
    EXPECT_GT(next, destroyed_);
    EXPECT_GT(destroyed_, file_);
    EXPECT_GT(file_, brick_);
    EXPECT_GT(brick_, 0);
}

// Does not use the fixture, because it starts and closes the driver itself, twice.
TEST(DriverLifecycle, ClosedDriverInvalidatesEveryHandle) {
    FakeUsb noUsb;
    sdk_init();
    // Shared with the transport, so the destroyed flag can still be read when sdk_close has
    // deleted the transport.
    auto log = std::make_shared<ScriptLog>();
    int32_t status = 0;
    const int32_t brick = nxtdriver::openBrickOnTransport(std::make_unique<ScriptedTransport>(log), &status);
    ASSERT_GT(brick, 0);
    sdk_close();
    {
        // The inner block releases the mutex before the next driver calls.
        std::lock_guard lock(log->mutex);
        EXPECT_TRUE(log->destroyed) << "sdk_close must close the connection";
    }
    // The brick handle is stale too, but the closed driver is reported first. The null outputs are
    // not of interest, only the status.
    nFANTOM100_iNXT_getFirmwareVersion(brick, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_NOT_STARTED);
    // This call takes no handle at all, so the error must come from the state of the driver.
    nFANTOM100_createNXTIterator(0, 0, &status);
    EXPECT_EQ(status, NXT_ERR_NOT_STARTED);

    sdk_init();  // a new start knows none of the old handles
    // NXT_ERR_INVALID_HANDLE in place of NXT_ERR_NOT_STARTED shows both that the driver runs again
    // and that the old number means nothing to it.
    nFANTOM100_iNXT_getFirmwareVersion(brick, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_INVALID_HANDLE);
    sdk_close();
}

}  // namespace
