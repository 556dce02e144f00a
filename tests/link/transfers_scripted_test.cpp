// SPDX-License-Identifier: GPL-3.0-or-later
// Download and Upload against the scripted driver: the order of driver calls, and the failures a
// real brick rarely shows on demand (a short write, a short read, a failing size query, a PC
// file that shrinks after its size was taken).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "brick_link.h"
#include "detail/pc_files.h"
#include "nxt_driver.h"
#include "scripted_driver.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using testsupport::TempDir;
using testsupport::patternBytes;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

namespace {

// These tests run downloadFile and uploadFile on a fresh scripted driver and temporary folder,
// change one thing from the healthy defaults, and check the result, the recorded calls and the
// files left behind. A download settles the PC file, its name and the free flash before it deletes
// the old brick file, so refusals up to there cost nothing, while later failures come after the
// deletion. An upload that fails must leave an existing PC file as it was and no temporary file
// beside it. The later tests use real permissions, links and folder renames to check where the
// upload writes.
constexpr BrickHandle kBrick = 100;
using Operations = std::vector<std::string>;

// The brick's answer to an OPEN WRITE of a name a file already has.
const scripted::Reply kExists{NXT_ERR_BRICK_FILE_EXISTS, {}, {}, {}};

// GoogleTest builds a new fixture for each test, so reset() runs before each body and clears a
// hook left by the previous one. Tests that call reset() again may go on using driver_, since it
// refers to the same object.
class ScriptedTransfer : public testing::Test {
protected:
    scripted::Driver& driver_ = scripted::reset();
    TempDir dir_;
};

TEST_F(ScriptedTransfer, DownloadReplacesTheBrickFileWithTheWholePcFile) {
    const auto content = patternBytes(300);
    writeFileBytes(dir_.file("song.rso"), content);
    driver_.queue("iFile_openForWrite", kExists);
    driver_.queue("iFile_getSize", {0, 120, {}, {}});  // the old brick file

    EXPECT_EQ(downloadFile(kBrick, dir_.file("song.rso"), "song.rso"), 1);

    // The brick's answer to the first OPEN WRITE is what says a file is there to replace.
    EXPECT_EQ(driver_.operations(),
              (Operations{"iNXT_createFile", "iFile_openForWrite", "iFile_close", "iNXT_destroyFile",
                          "iNXT_getDeviceInfo", "iNXT_createFile", "iFile_openForRead", "iFile_getSize",
                          "iFile_read", "iFile_close", "iNXT_destroyFile", "iNXT_createFile", "iFile_remove",
                          "iNXT_destroyFile", "iNXT_createFile", "iFile_openForWrite", "iFile_write",
                          "iFile_close", "iNXT_destroyFile"}));
    EXPECT_EQ(driver_.callsOf("iFile_openForWrite").at(1).numbers,
              (std::vector<int64_t>{scripted::kFile, 300}));
    const auto writes = driver_.callsOf("iFile_write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].bytes, content);
    for (const auto& create : driver_.callsOf("iNXT_createFile")) {
        EXPECT_EQ(create.texts, std::vector<std::string>{"song.rso"});
    }
}

TEST_F(ScriptedTransfer, DownloadOfANewFileAsksNothingBeforeItsOpenWrite) {
    writeFileBytes(dir_.file("new.rso"), patternBytes(100));
    EXPECT_EQ(downloadFile(kBrick, dir_.file("new.rso"), "new.rso"), 1);
    EXPECT_EQ(driver_.operations(), (Operations{"iNXT_createFile", "iFile_openForWrite", "iFile_write",
                                                "iFile_close", "iNXT_destroyFile"}));
}

// The undefined error is a brick's answer to OPEN WRITE on an exactly full flash (whose figure it
// then reports as no figure at all); elsewhere it stays the brick's own refusal.
TEST_F(ScriptedTransfer, AnUndefinedOpenWriteErrorOnAFullFlashIsNoRoom) {
    writeFileBytes(dir_.file("new.rso"), patternBytes(100));
    for (const auto& [freeFlashBytes, expected] : std::vector<std::pair<int64_t, FailureReason>>{
             {0xFEFEFEFE, {FailureCause::NoRoom, 0}},
             {5000, {FailureCause::BrickRefused, NXT_ERR_BRICK_UNDEFINED_ERROR}}}) {
        scripted::Driver& driver = scripted::reset();
        driver.queue("iFile_openForWrite", {NXT_ERR_BRICK_UNDEFINED_ERROR, {}, {}, {}});
        driver.queue("iNXT_getDeviceInfo", {0, freeFlashBytes, {}, {}});
        FailureReason reason;
        EXPECT_EQ(downloadFile(kBrick, dir_.file("new.rso"), "new.rso", {}, &reason), 0);
        EXPECT_EQ(reason, expected) << freeFlashBytes;
        EXPECT_TRUE(driver.callsOf("iFile_write").empty());
    }
}

TEST_F(ScriptedTransfer, DownloadOfAMissingPathEmptyPathOrFolderCallsNoDriver) {
    std::filesystem::create_directory(dir_.file("folder"));
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a download
    // that simply opened the path would hang.
    ASSERT_EQ(mkfifo(dir_.file("pipe").c_str(), 0600), 0);
    for (const std::string& path :
         {dir_.file("missing.rso"), std::string(), dir_.file("folder"), dir_.file("pipe")}) {
        EXPECT_EQ(downloadFile(kBrick, path, "x.rso"), 0) << path;
    }
    EXPECT_TRUE(driver_.calls.empty());
}

TEST_F(ScriptedTransfer, DownloadFailuresAfterTheDeletionGiveZero) {
    struct Case {
        const char* name;
        const char* operation;
        scripted::Reply reply;
    };
    const std::vector<Case> cases = {
        {"create refused", "iNXT_createFile", {NXT_ERR_BRICK_NO_MORE_FILES, {}, {}, {}}},
        {"open refused", "iFile_openForWrite", {NXT_ERR_BRICK_NO_SPACE, {}, {}, {}}},
        {"open warns", "iFile_openForWrite", {1, {}, {}, {}}},
        {"open exists still", "iFile_openForWrite", kExists},
        {"short write", "iFile_write", {0, 199, {}, {}}},
        {"write fails part way", "iFile_write", {NXT_ERR_LINK_LOST, 61, {}, {}}},
        {"close fails after a whole write", "iFile_close", {NXT_ERR_LINK_LOST, {}, {}, {}}},
        {"close warns after a whole write", "iFile_close", {2, {}, {}, {}}},
    };
    writeFileBytes(dir_.file("a.rso"), patternBytes(200));
    for (const Case& c : cases) {
        scripted::Driver& driver = scripted::reset();
        // The first OPEN WRITE finds the old file; its object, the old file's reading and the
        // deletion take the first three file objects, and the first two are closed first.
        driver.queue("iFile_openForWrite", kExists);
        if (std::string(c.operation) == "iNXT_createFile") {
            for (int earlier = 0; earlier < 3; ++earlier) driver.queue(c.operation, {});
        }
        if (std::string(c.operation) == "iFile_close") {
            driver.queue(c.operation, {});
            driver.queue(c.operation, {});
        }
        driver.queue(c.operation, c.reply);
        EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), "a.rso"), 0) << c.name;
        EXPECT_EQ(driver.callsOf("iFile_remove").size(), 1u) << c.name;
    }
}

// Failures a simulated brick does not give on demand, and which step's failure is told.
TEST_F(ScriptedTransfer, FailureReasonIsTheFirstFailureMet) {
    writeFileBytes(dir_.file("a.rso"), patternBytes(200));
    FailureReason reason;
    // The brick refuses a write with a status of its own: the reason carries its byte.
    driver_.queue("iFile_openForWrite", kExists);
    driver_.queue("iFile_write", {NXT_ERR_BRICK_ILLEGAL_HANDLE, 0, {}, {}});
    driver_.queue("iFile_close", {});  // the refused first OPEN WRITE's object
    driver_.queue("iFile_close", {});  // the old file's, read before it is deleted
    driver_.queue("iFile_close", {NXT_ERR_BRICK_HANDLE_ALREADY_CLOSED, {}, {}, {}});
    EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), "a.rso", {}, &reason), 0);
    EXPECT_EQ(reason.cause, FailureCause::BrickRefused);
    EXPECT_EQ(reason.brickStatusByte(), 0x93);
    // An old file that cannot be deleted is why the brick then refuses the new one as existing.
    scripted::Driver& driver = scripted::reset();
    driver.queue("iFile_openForWrite", kExists);
    driver.queue("iFile_remove", {NXT_ERR_BRICK_FILE_IS_BUSY, {}, {}, {}});
    EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), "a.rso", {}, &reason), 0);
    EXPECT_EQ(reason, (FailureReason{FailureCause::FileBusy, NXT_ERR_BRICK_FILE_IS_BUSY}));
    // Free flash that cannot be read tells why it could not.
    scripted::reset().queue("iFile_openForWrite", kExists);
    scripted::driver().queue("iNXT_getDeviceInfo", {NXT_ERR_TIMEOUT, {}, {}, {}});
    EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), "a.rso", {}, &reason), 0);
    EXPECT_EQ(reason.cause, FailureCause::LinkLost);
    // A short read with no status of its own, then an upload that succeeds.
    scripted::reset().queue("iFile_getSize", {0, 100, {}, {}});
    scripted::driver().queue("iFile_read", {0, 40, {}, {}});
    EXPECT_EQ(uploadFile(kBrick, "a.rso", dir_.file("b.rso"), {}, &reason), 0);
    EXPECT_EQ(reason, (FailureReason{FailureCause::Other, -1}));
    scripted::reset();
    EXPECT_EQ(uploadFile(kBrick, "a.rso", dir_.file("b.rso"), {}, &reason), 1);
    EXPECT_FALSE(reason.failed());
}

TEST(FailureReason, BrickStatusByteOnlyForTheBricksOwnStatuses) {
    EXPECT_EQ(failureReasonOf(NXT_ERR_BRICK_STATUS_BASE - 0xFF).brickStatusByte(), 0xFF);
    EXPECT_EQ(failureReasonOf(NXT_ERR_BRICK_STATUS_BASE - 0x81).brickStatusByte(), 0x81);
    EXPECT_EQ(failureReasonOf(NXT_ERR_BRICK_STATUS_BASE - 0x100).brickStatusByte(), 0);
    EXPECT_EQ(failureReasonOf(NXT_ERR_BRICK_STATUS_BASE - 0xEC).cause, FailureCause::BrickRefused);
    EXPECT_EQ(failureReasonOf(NXT_ERR_LINK_LOST).brickStatusByte(), 0);
    EXPECT_FALSE(failureReasonOf(0).failed());
    EXPECT_EQ(failureReasonOf(-1).cause, FailureCause::Other);
}

TEST_F(ScriptedTransfer, DownloadKeepsTheOldBrickFileWhenTheNewOneCannotFit) {
    // 100 bytes free plus the old file's 50: 150 fits, 151 does not.
    for (const auto& [sizeBytes, expected] : std::vector<std::pair<size_t, int32_t>>{{151, 0}, {150, 1}}) {
        scripted::Driver& driver = scripted::reset();
        driver.queue("iFile_openForWrite", kExists);
        driver.queue("iNXT_getDeviceInfo", {0, 100, {}, {}});
        driver.queue("iFile_getSize", {0, 50, {}, {}});
        writeFileBytes(dir_.file("big.rxe"), patternBytes(sizeBytes));
        EXPECT_EQ(downloadFile(kBrick, dir_.file("big.rxe"), "big.rxe"), expected) << sizeBytes;
        EXPECT_EQ(driver.callsOf("iFile_remove").size(), expected == 1 ? 1u : 0u) << sizeBytes;
    }
}

TEST_F(ScriptedTransfer, DownloadRefusesWhatItCannotCheckOrName) {
    writeFileBytes(dir_.file("a.rso"), patternBytes(10));
    // Free flash unknown: nothing is deleted.
    driver_.queue("iFile_openForWrite", kExists);
    driver_.queue("iNXT_getDeviceInfo", {NXT_ERR_TIMEOUT, {}, {}, {}});
    EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), "a.rso"), 0);
    EXPECT_EQ(driver_.operations(), (Operations{"iNXT_createFile", "iFile_openForWrite", "iFile_close",
                                                "iNXT_destroyFile", "iNXT_getDeviceInfo"}));
    // A name the brick refuses: no driver call at all.
    scripted::Driver& driver = scripted::reset();
    EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), "ABCDEFGHIJKLMNOP.rso"), 0);
    EXPECT_EQ(downloadFile(kBrick, dir_.file("a.rso"), std::string("a.rso\0x", 7)), 0);
    EXPECT_TRUE(driver.calls.empty());
}

// A PC file that changes between the taking of its size and its reading is no copy of anything:
// it shrank (the brick would get it padded) or grew (it would get part of it).
TEST_F(ScriptedTransfer, APcFileThatChangedWhileItWasReadIsNotRead) {
    for (const auto& [takenBytes, changedBytes] :
         std::vector<std::pair<size_t, size_t>>{{500, 200}, {200, 500}}) {
        ASSERT_TRUE(writeFileBytes(dir_.file("log.txt"), patternBytes(takenBytes)));
        const std::optional<linkdetail::PcSourceFile> source =
            linkdetail::PcSourceFile::open(dir_.file("log.txt"));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->sizeBytes(), static_cast<int64_t>(takenBytes));
        std::filesystem::resize_file(dir_.file("log.txt"), changedBytes);
        EXPECT_FALSE(source->readWhole()) << takenBytes << " -> " << changedBytes;
        std::filesystem::resize_file(dir_.file("log.txt"), takenBytes);
        EXPECT_TRUE(source->readWhole()) << takenBytes;
    }
}

TEST_F(ScriptedTransfer, DownloadOfAnEmptyPcFileWritesNothingAndSucceeds) {
    writeFileBytes(dir_.file("empty.txt"), {});
    EXPECT_EQ(downloadFile(kBrick, dir_.file("empty.txt"), "empty.txt"), 1);
    EXPECT_EQ(driver_.callsOf("iFile_openForWrite").at(0).numbers.at(1), 0);
    // Index 1 is the byte count, after the handle. A write of 0 bytes is still sent, so an empty
    // file takes the same path as any other.
    EXPECT_EQ(driver_.callsOf("iFile_write").at(0).numbers.at(1), 0);
}

TEST_F(ScriptedTransfer, UploadWritesTheWholeBrickFile) {
    const auto content = patternBytes(10);
    driver_.queue("iFile_read", {0, {}, {}, content});
    EXPECT_EQ(uploadFile(kBrick, "Woops.rso", dir_.file("Woops.rso")), 1);
    EXPECT_EQ(readFileBytes(dir_.file("Woops.rso")), content);
    // Opened first: the size is the one OPEN READ gave, asked of the open file without a telegram.
    EXPECT_EQ(driver_.operations(), (Operations{"iNXT_createFile", "iFile_openForRead", "iFile_getSize",
                                                "iFile_read", "iFile_close", "iNXT_destroyFile"}));
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"Woops.rso"});
}

// The PC file starts with 30 bytes, so success has to mean it was emptied and not just left in
// place.
TEST_F(ScriptedTransfer, UploadOfAnEmptyBrickFileMakesAnEmptyPcFile) {
    writeFileBytes(dir_.file("empty.txt"), patternBytes(30));
    driver_.queue("iFile_getSize", {0, 0, {}, {}});
    EXPECT_EQ(uploadFile(kBrick, "empty.txt", dir_.file("empty.txt")), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(dir_.file("empty.txt")), 0u);
}

// The faults range from creating the file object to a read that delivers part of the data. Status
// 3 on opening is a warning and ends the upload before any read.
TEST_F(ScriptedTransfer, FailedUploadsLeaveTheExistingPcFileAsItWas) {
    struct Case {
        const char* name;
        const char* operation;
        scripted::Reply reply;
        bool expectRead;
    };
    // The size defaults to 10, so 9 bytes with status 0 is a short read, and 5 bytes come with the
    // lost link. Their seed differs from the original's, so partial data in the PC file would
    // show.
    const std::vector<Case> cases = {
        {"no file object", "iNXT_createFile", {NXT_ERR_INVALID_HANDLE, {}, {}, {}}, false},
        {"size unknown", "iFile_getSize", {NXT_ERR_BRICK_FILE_NOT_FOUND, {}, {}, {}}, false},
        {"open refused", "iFile_openForRead", {NXT_ERR_BRICK_FILE_NOT_FOUND, {}, {}, {}}, false},
        {"open warns", "iFile_openForRead", {3, {}, {}, {}}, false},
        {"short read", "iFile_read", {0, 9, {}, patternBytes(9, 7)}, true},
        {"read fails part way", "iFile_read", {NXT_ERR_LINK_LOST, 5, {}, patternBytes(5, 7)}, true},
    };
    const auto original = patternBytes(40, 3);
    for (const Case& c : cases) {
        scripted::Driver& driver = scripted::reset();
        writeFileBytes(dir_.file("keep.rso"), original);
        driver.queue(c.operation, c.reply);
        EXPECT_EQ(uploadFile(kBrick, "keep.rso", dir_.file("keep.rso")), 0) << c.name;
        EXPECT_EQ(readFileBytes(dir_.file("keep.rso")), original) << c.name;
        // A leftover temporary file would appear here as a second entry.
        EXPECT_EQ(dir_.entries(), std::vector<std::string>{"keep.rso"}) << c.name;
        EXPECT_EQ(driver.callsOf("iFile_read").size(), c.expectRead ? 1u : 0u) << c.name;
        // Every file object made is closed and destroyed.
        if (std::string(c.operation) != "iNXT_createFile") {
            EXPECT_EQ(driver.callsOf("iFile_close").size(), 1u) << c.name;
            EXPECT_EQ(driver.callsOf("iNXT_destroyFile").size(), 1u) << c.name;
        }
    }
}

TEST_F(ScriptedTransfer, UploadClosesTheOpenBrickFileWhenItsSizeIsUnknown) {
    driver_.queue("iFile_getSize", {NXT_ERR_TIMEOUT, {}, {}, {}});
    EXPECT_EQ(uploadFile(kBrick, "a.rso", dir_.file("a.rso")), 0);
    EXPECT_EQ(driver_.operations(), (Operations{"iNXT_createFile", "iFile_openForRead", "iFile_getSize",
                                                "iFile_close", "iNXT_destroyFile"}));
    EXPECT_TRUE(dir_.entries().empty());
}

// The missing folder is noticed before any data is read, but after the brick file was opened, so
// the close is still required.
TEST_F(ScriptedTransfer, UploadIntoAFolderThatCannotTakeTheFileReadsNothing) {
    EXPECT_EQ(uploadFile(kBrick, "a.rso", dir_.file("no-such-folder/a.rso")), 0);
    EXPECT_TRUE(driver_.callsOf("iFile_read").empty());
    EXPECT_EQ(driver_.callsOf("iFile_close").size(), 1u);
    scripted::reset();
    EXPECT_EQ(uploadFile(kBrick, "a.rso", ""), 0);
}

TEST_F(ScriptedTransfer, UploadGivesTheFileTheModeOfANewFile) {
    // The mask applies to the whole process, so it is fixed for a known result and put back before
    // the first ASSERT that could leave the test early.
    const mode_t oldMask = umask(022);
    driver_.queue("iFile_read", {0, {}, {}, patternBytes(10)});
    EXPECT_EQ(uploadFile(kBrick, "a.rso", dir_.file("a.rso")), 1);
    umask(oldMask);
    struct stat info {};
    ASSERT_EQ(stat(dir_.file("a.rso").c_str(), &info), 0);
    // A new file asks for 0666, and 0666 without 022 is 0644. A private temporary file put in
    // place unchanged would typically show 0600.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Uses lstat, so a symbolic link is described itself and not its target. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value; on failure the zeroed
// structure is returned.
struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

TEST_F(ScriptedTransfer, UploadOverAnExistingFileKeepsItsModeAndItsHardLinks) {
    const auto content = patternBytes(10, 9);
    ASSERT_TRUE(writeFileBytes(dir_.file("private.rso"), patternBytes(50)));
    // The mode 0600 differs from what a new file usually gets, so it survives only if the upload
    // keeps the existing file's mode.
    ASSERT_EQ(chmod(dir_.file("private.rso").c_str(), 0600), 0);
    driver_.queue("iFile_read", {0, {}, {}, content});
    EXPECT_EQ(uploadFile(kBrick, "private.rso", dir_.file("private.rso")), 1);
    EXPECT_EQ(statOf(dir_.file("private.rso")).st_mode & 0777, 0600u);
    EXPECT_EQ(readFileBytes(dir_.file("private.rso")), content);

    scripted::reset();
    ASSERT_TRUE(writeFileBytes(dir_.file("linked.rso"), patternBytes(50)));
    ASSERT_EQ(link(dir_.file("linked.rso").c_str(), dir_.file("other-name.rso").c_str()), 0);
    scripted::driver().queue("iFile_read", {0, {}, {}, content});
    EXPECT_EQ(uploadFile(kBrick, "linked.rso", dir_.file("linked.rso")), 1);
    // Both names share an inode only if the existing file is written in place. Renaming a
    // temporary file over the name would leave the other name with the old content.
    EXPECT_EQ(statOf(dir_.file("linked.rso")).st_ino, statOf(dir_.file("other-name.rso")).st_ino);
    EXPECT_EQ(readFileBytes(dir_.file("other-name.rso")), content);
    EXPECT_EQ(dir_.entries().size(), 3u);  // the three names, and no temporary file
}

TEST_F(ScriptedTransfer, UploadOntoASymbolicLinkWritesThroughIt) {
    const auto content = patternBytes(10, 9);
    ASSERT_TRUE(writeFileBytes(dir_.file("target.rso"), patternBytes(50)));
    // The relative target is resolved from the link's own folder, not from the working directory.
    ASSERT_EQ(symlink("target.rso", dir_.file("link.rso").c_str()), 0);
    driver_.queue("iFile_read", {0, {}, {}, content});
    EXPECT_EQ(uploadFile(kBrick, "link.rso", dir_.file("link.rso")), 1);
    // The link must still be a link; replacing it with a regular file would leave the target with
    // its old bytes.
    EXPECT_TRUE(S_ISLNK(statOf(dir_.file("link.rso")).st_mode));
    EXPECT_EQ(readFileBytes(dir_.file("target.rso")), content);

    // A link to nothing gives no place to write through.
    scripted::reset();
    ASSERT_EQ(symlink("missing.rso", dir_.file("dangling.rso").c_str()), 0);
    EXPECT_EQ(uploadFile(kBrick, "dangling.rso", dir_.file("dangling.rso")), 0);
    EXPECT_TRUE(S_ISLNK(statOf(dir_.file("dangling.rso")).st_mode));
    // The missing target must not be created through the link.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing.rso")));
}

// In a folder every user may write to and none may delete from (/tmp), another user's link is
// not followed, as the kernel itself would not: it could point at any file of the uploader's.
TEST_F(ScriptedTransfer, UploadFollowsAnotherUsersLinkOnlyOutsideAStickySharedFolder) {
    // Giving a link to another owner needs root, so other users skip the test.
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user takes root to make";
    // The link is refused only when three things meet: the folder is sticky, others may write to
    // it, and the link belongs to someone else. Mode 0777 lacks the sticky bit, 01755 lacks write
    // access for others, and the second row's link is the user's own.
    const struct {
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {01777, 65534, false},
        {01777, geteuid(), true},
        {0777, 65534, true},
        {01755, 65534, true},
    };
    const std::string shared = dir_.file("shared");
    const std::string target = dir_.file("target.rso");
    const std::string link = shared + "/x.rso";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.folderMode << std::dec << " owner " << c.linkOwner);
        scripted::Driver& driver = scripted::reset();
        ASSERT_TRUE(writeFileBytes(target, patternBytes(50)));
        // Set with chmod because the mode given to mkdir passes through the umask, which could
        // take away the write bits the case depends on.
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        // lchown changes the link itself, where chown would follow it and change the target. A
        // group of -1 leaves the group as it is.
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        const auto content = patternBytes(10, 3);
        driver.queue("iFile_read", {0, {}, {}, content});
        EXPECT_EQ(uploadFile(kBrick, "x.rso", link), c.followed ? 1 : 0);
        // The refused case must leave the original 50 bytes, which use another seed and length
        // than the 10 queued.
        EXPECT_EQ(readFileBytes(target), c.followed ? content : patternBytes(50));
        EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
        // The link is removed for the next round, since symlink fails when the name already
        // exists.
        ASSERT_EQ(unlink(link.c_str()), 0);
    }
    // Reached through a link of this user's own, the other user's link is refused all the same.
    scripted::reset();
    ASSERT_TRUE(writeFileBytes(target, patternBytes(50)));
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    // The path now runs from mine.rso through the other user's link to the target, so checking
    // only the first link's owner would let it pass.
    ASSERT_EQ(symlink(link.c_str(), dir_.file("mine.rso").c_str()), 0);
    EXPECT_EQ(uploadFile(kBrick, "x.rso", dir_.file("mine.rso")), 0);
    EXPECT_EQ(readFileBytes(target), patternBytes(50));
}

// The chosen folder is renamed and another put in its place while the brick file is read: the
// copy goes to the folder that was chosen, wherever it now is, and no temporary file stays.
TEST_F(ScriptedTransfer, UploadIntoAFolderSwappedMidwayLeavesNoPartFile) {
    for (const bool readSucceeds : {true, false}) {
        SCOPED_TRACE(readSucceeds ? "read succeeds" : "read fails");
        scripted::Driver& driver = scripted::reset();
        // Both folders are cleared first, because the second round would otherwise find the
        // renamed folder of the first.
        std::filesystem::remove_all(std::filesystem::path(dir_.path()) / "chosen");
        std::filesystem::remove_all(std::filesystem::path(dir_.path()) / "moved");
        std::filesystem::create_directory(std::filesystem::path(dir_.path()) / "chosen");
        driver.beforeCall = [this](const std::string& operation) {
            if (operation != "iFile_read") return;
            // The swap comes while the read is under way, when the destination has already been
            // chosen. From here on the old path names a different, empty folder.
            std::filesystem::rename(std::filesystem::path(dir_.path()) / "chosen",
                                    std::filesystem::path(dir_.path()) / "moved");
            std::filesystem::create_directory(std::filesystem::path(dir_.path()) / "chosen");
        };
        driver.queue("iFile_read", readSucceeds ? scripted::Reply{0, {}, {}, patternBytes(10)}
                                                : scripted::Reply{NXT_ERR_LINK_LOST, 0, {}, {}});
        EXPECT_EQ(uploadFile(kBrick, "a.rso", dir_.file("chosen/a.rso")), readSucceeds ? 1 : 0);
        std::vector<std::string> moved;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(dir_.path()) / "moved")) {
            moved.push_back(entry.path().filename().string());
        }
        // The finished file, or nothing after a failed read, must be in the renamed folder; a
        // leftover temporary file would show up here too.
        EXPECT_EQ(moved, readSucceeds ? std::vector<std::string>{"a.rso"} : std::vector<std::string>{});
        // Looking the path up again after the read would put the file in this new folder.
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(dir_.path()) / "chosen"));
    }
}

// Each pair holds the brick name and the PC name it would be saved under, and the refusal comes
// before the first driver call. The PC names are UTF-8: the single byte 81 becomes the control
// U+0081, written C2 81. In the last pair only the PC name is at fault.
TEST_F(ScriptedTransfer, UploadRefusesANameThatCannotBeAPcFileNameUnchanged) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a\"b.rso", "a"},                   // cut at the quote on its way to a PC path
        {"a\x1B[31m.rso", "a\x1B[31m.rso"},  // a terminal escape
        {"a\nb.rso", "a\nb.rso"},
        {"a\tb.rso", "a\tb.rso"},
        {"a\x7F.rso", "a\x7F.rso"},
        {"a\x81.rso", "a\xC2\x81.rso"},  // unassigned in Windows-1252: a C1 control
        {"a\x9D.rso", "a\xC2\x9D.rso"},
        {"sub/b.rso", "b.rso"},  // would be saved under its last part
        {"sub\\b.rso", "b.rso"},
        {"..", ".."},
        {"ok.rso", "ok\xC2\x85.rso"},  // a PC name holding a C1 control
    };
    for (const auto& [brickName, pcName] : names) {
        SCOPED_TRACE(brickName);
        scripted::Driver& driver = scripted::reset();
        EXPECT_EQ(uploadFile(kBrick, brickName, dir_.file(pcName)), 0);
        EXPECT_TRUE(driver.calls.empty());
        EXPECT_TRUE(dir_.entries().empty());
    }
    // Eight-bit names that Windows-1252 assigns are names like any other.
    driver_.queue("iFile_read", {0, {}, {}, patternBytes(10)});
    // In Windows-1252 the byte F6 is U+00F6, or C3 B6 in UTF-8, and 80 is the euro sign U+20AC, or
    // E2 82 AC, so the two names agree.
    EXPECT_EQ(uploadFile(kBrick, "T\xF6ne\x80.rso", dir_.file("T\xC3\xB6ne\xE2\x82\xAC.rso")), 1);
}

}  // namespace
