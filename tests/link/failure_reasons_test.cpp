// SPDX-License-Identifier: GPL-3.0-or-later
// Why a whole-file operation failed, each cause made real against a simulated brick over the real
// driver: the table gives the operation, how the brick and the PC are set up for it, and the cause
// the link must tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "brick_link.h"
#include "nxt_driver.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "served_sim_brick.h"

using testsupport::TempDir;
using testsupport::patternBytes;
using testsupport::writeFileBytes;

namespace {

// What a case may use: the brick, its handle, and a folder for PC files.
struct Brickside {
    // The brick and the folder are references into the running fixture, so a Brickside must not be
    // kept beyond its test body.
    nxtsim::Brick& brick;
    BrickHandle handle;
    TempDir& pcDir;
};

struct ReasonCase {
    const char* name;
    nxtsim::BrickConfig config;
    // Prepares brick and PC, then runs one operation with the reason pointer; its 1/0 (or 1/negative)
    // result is returned.
    std::function<int32_t(Brickside&, FailureReason*)> run;
    FailureCause expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReasonCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

nxtsim::BrickConfig plainBrick() { return {}; }

// The link drops once 1000 bytes have been written, so a case with this config needs a larger
// file; the one below sends 4000.
nxtsim::BrickConfig droppingBrick() {
    nxtsim::BrickConfig config;
    config.dropLinkAfterWrittenBytes = 1000;
    return config;
}

int32_t download(Brickside& s, const std::string& pcName, const std::string& brickName,
                 FailureReason* reason) {
    return downloadFile(s.handle, s.pcDir.file(pcName), brickName, TransferProgress{}, reason);
}

int32_t withPcFile(Brickside& s, const std::string& pcName, size_t sizeBytes) {
    writeFileBytes(s.pcDir.file(pcName), patternBytes(sizeBytes));
    return 0;
}

// A program the brick runs keeps its file busy.
void runProgram(Brickside& s, const std::string& name) {
    // An ASSERT macro returns without a value, which fits this void function; the case lambdas
    // return int32_t and use EXPECT instead. A failure here leaves only this function, and the
    // case goes on.
    ASSERT_TRUE(s.brick.addFile(name, testsupport::programBytes(100)));
    ASSERT_EQ(startProgram(s.handle, name), 0);
}

class FileFailureReasons : public testing::TestWithParam<ReasonCase>, public ServedSimBrick {
protected:
    void SetUp() override { start(GetParam().config); }
};

class FileReasonOnSuccess : public testing::Test, public ServedSimBrick {};

TEST_P(FileFailureReasons, TellTheirCause) {
    const ReasonCase& c = GetParam();
    Brickside setup{*brick_, brickHandle_, pcDir_};
    // No row expects Other, so a call that left the reason untouched fails the comparison below,
    // and -12345 in the message shows it.
    FailureReason reason{FailureCause::Other, -12345};  // every call sets it
    const int32_t result = c.run(setup, &reason);
    // Success is 1 for every operation, but failure is 0 for some and negative for others, so the
    // check is for anything but 1.
    EXPECT_NE(result, 1);
    EXPECT_EQ(reason.cause, c.expected) << "status " << reason.status;
}

INSTANTIATE_TEST_SUITE_P(
    OnABrick, FileFailureReasons,
    testing::Values(
        ReasonCase{"DownloadNameOfTwentyBytes", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       withPcFile(s, "a.txt", 10);
                       // Sixteen letters and a four-character ending make 20 characters, one more
                       // than the 15.3 name the brick can hold.
                       return download(s, "a.txt", "abcdefghijklmnop.txt", r);
                   },
                   FailureCause::NameTooLong},
        ReasonCase{"DownloadNameHoldingAStar", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       withPcFile(s, "a.txt", 10);
                       return download(s, "a.txt", "a*.txt", r);
                   },
                   FailureCause::NameNotHeld},
        ReasonCase{"DownloadLargerThanTheFreeFlash", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       // The size is worked out from the free flash at run time, so the file is
                       // 256 bytes too large whatever the brick already stores.
                       withPcFile(s, "big.bin", s.brick.freeFlashBytes() + 256);
                       return download(s, "big.bin", "big.bin", r);
                   },
                   FailureCause::NoRoom},
        ReasonCase{"DownloadOverTheRunningProgram", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       runProgram(s, "run.rxe");
                       withPcFile(s, "run.rxe", 10);
                       return download(s, "run.rxe", "run.rxe", r);
                   },
                   FailureCause::FileBusy},
        ReasonCase{"DownloadWithoutABrick", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       withPcFile(s, "a.txt", 10);
                       // Calls downloadFile directly because the download helper would pass the
                       // valid handle; here the handle is 0, and the PC file exists so that it
                       // cannot be the cause.
                       return downloadFile(0, s.pcDir.file("a.txt"), "a.txt", TransferProgress{}, r);
                   },
                   FailureCause::NoBrick},
        ReasonCase{"DownloadCutByAnUnpluggedBrick", droppingBrick(),
                   [](Brickside& s, FailureReason* r) {
                       withPcFile(s, "big.bin", 4000);
                       return download(s, "big.bin", "big.bin", r);
                   },
                   FailureCause::LinkLost},
        ReasonCase{"DownloadOfAMissingPcFile", plainBrick(),
                   [](Brickside& s, FailureReason* r) { return download(s, "gone.txt", "gone.txt", r); },
                   FailureCause::PcFileUnreadable},
        ReasonCase{"UploadOfAMissingBrickFile", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       return uploadFile(s.handle, "none.txt", s.pcDir.file("none.txt"), {}, r);
                   },
                   FailureCause::NoSuchFile},
        ReasonCase{"UploadIntoAMissingFolder", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       // The file is on the brick and the folder named "no" is not created, so the
                       // failure has to come from the PC side.
                       EXPECT_TRUE(s.brick.addFile("here.txt", patternBytes(10)));
                       return uploadFile(s.handle, "here.txt", s.pcDir.file("no/here.txt"), {}, r);
                   },
                   FailureCause::PcFileUnwritable},
        ReasonCase{"UploadOfANameNoPcFileCanHave", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       // The escape ends at the dot, which is no hex digit, so the name is the
                       // letter a, the byte 0x01 and .txt. The PC path given below is an ordinary
                       // one: the cause comes from the brick's name.
                       EXPECT_TRUE(s.brick.addFile("a\x01.txt", patternBytes(10)));
                       return uploadFile(s.handle, "a\x01.txt", s.pcDir.file("a.txt"), {}, r);
                   },
                   FailureCause::PcFileUnwritable},
        ReasonCase{"DeleteOfAMissingBrickFile", plainBrick(),
                   [](Brickside& s, FailureReason* r) { return deleteBrickFile(s.handle, "none.txt", r); },
                   FailureCause::NoSuchFile},
        ReasonCase{"DeleteOfTheRunningProgram", plainBrick(),
                   [](Brickside& s, FailureReason* r) {
                       runProgram(s, "run.rxe");
                       return deleteBrickFile(s.handle, "run.rxe", r);
                   },
                   FailureCause::FileBusy}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

TEST_F(FileReasonOnSuccess, IsNoFailure) {
    start(plainBrick());
    writeFileBytes(pcDir_.file("a.txt"), patternBytes(100));
    // Starts as a failure, so failed() turning false shows that the successful call wrote the
    // reason; it is set back before each further call for the same purpose.
    FailureReason reason{FailureCause::Other, -1};
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("a.txt"), "a.txt", {}, &reason), 1);
    EXPECT_FALSE(reason.failed());
    reason = {FailureCause::Other, -1};
    // Reads back the file the download above put on the brick, and the delete below needs it too,
    // so the three calls depend on their order.
    EXPECT_EQ(uploadFile(brickHandle_, "a.txt", pcDir_.file("b.txt"), {}, &reason), 1);
    EXPECT_FALSE(reason.failed());
    reason = {FailureCause::Other, -1};
    EXPECT_EQ(deleteBrickFile(brickHandle_, "a.txt", &reason), 1);
    EXPECT_FALSE(reason.failed());
}

}  // namespace
