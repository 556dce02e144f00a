// SPDX-License-Identifier: GPL-3.0-or-later
// The brick handle record on disk: where it lives and with which modes, whose lines a process
// takes over (its own and those of ended processes, never those of a process still running), and
// the folders and files it refuses to use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "handle_record.h"
#include "test_support.h"

using namespace drivertest;
using nxtdriver::BrickHandleSet;
using nxtdriver::HandleRecord;

namespace {

// The id of a process that has ended (and was reaped), for lines left by it.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

class HandleRecordTest : public ::testing::Test {
protected:
    std::string recordPath() const { return temp_.path() + "/quarvel/handles-usb-0016530A757B"; }
    std::string readRecord() const {
        std::ifstream in(recordPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void writeRecord(const std::string& text) const {
        std::filesystem::create_directory(temp_.path() + "/quarvel");
        chmod((temp_.path() + "/quarvel").c_str(), 0700);
        std::ofstream(recordPath()) << text;
    }

    TempDir temp_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    HandleRecord record_{"usb-0016530A757B"};
};

TEST_F(HandleRecordTest, AProcessStoresItsHandlesPrivatelyAndRemovesAnEmptyRecord) {
    BrickHandleSet held;
    held.fileHandles = {3, 7};
    held.moduleSearch = 0;
    record_.store(held);
    struct stat folder {
    }, file{};
    ASSERT_EQ(lstat((temp_.path() + "/quarvel").c_str(), &folder), 0);
    ASSERT_EQ(lstat(recordPath().c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(readRecord(), pid + " f 3\n" + pid + " f 7\n" + pid + " m 0\n");

    record_.store(BrickHandleSet{});
    EXPECT_FALSE(std::filesystem::exists(recordPath()));
}

// Lines of pid 1 stand for a process that runs on: its handles may be in use, so they stay
// recorded and untouched, also when this process rewrites the record.
TEST_F(HandleRecordTest, OnlyTheLinesOfEndedProcessesAndOfThisOneAreTakenOver) {
    const std::string ended = std::to_string(endedProcess());
    const std::string self = std::to_string(getpid());
    writeRecord(ended + " w 2\n1 f 5\n" + self + " f 9\n" + ended + " m 0\nnot a line\n" + ended +
                " f 300\n");
    const BrickHandleSet taken = record_.takeOver();
    EXPECT_EQ(taken.fileHandles, (std::set<uint8_t>{2, 9}));
    EXPECT_EQ(taken.writeHandles, (std::set<uint8_t>{2}));
    EXPECT_EQ(taken.moduleSearch, std::optional<uint8_t>(0));
    EXPECT_EQ(readRecord(), "1 f 5\n" + self + " w 2\n" + self + " f 9\n" + self + " m 0\n");

    record_.store(BrickHandleSet{});
    EXPECT_EQ(readRecord(), "1 f 5\n");
    EXPECT_TRUE(record_.takeOver().empty());
}

// Anyone who could swap the folder or the file could make this process close handles it does
// not own, or read which files it has open.
TEST_F(HandleRecordTest, AFolderOrFileThatIsNotPrivateIsNotUsed) {
    const std::string ended = std::to_string(endedProcess());
    const std::string elsewhere = temp_.path() + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    chmod(elsewhere.c_str(), 0700);
    std::ofstream(elsewhere + "/handles-usb-0016530A757B") << ended << " f 4\n";

    std::filesystem::create_directory_symlink(elsewhere, temp_.path() + "/quarvel");
    EXPECT_TRUE(record_.takeOver().empty()) << "a folder that is a symbolic link";
    std::filesystem::remove(temp_.path() + "/quarvel");

    writeRecord("");
    chmod((temp_.path() + "/quarvel").c_str(), 0755);
    std::ofstream(recordPath()) << ended << " f 4\n";
    EXPECT_TRUE(record_.takeOver().empty()) << "a folder others may enter";
    chmod((temp_.path() + "/quarvel").c_str(), 0700);

    std::filesystem::remove(recordPath());
    std::filesystem::create_symlink(elsewhere + "/handles-usb-0016530A757B", recordPath());
    EXPECT_TRUE(record_.takeOver().empty()) << "a record that is a symbolic link";
    std::filesystem::remove(recordPath());

    std::ofstream(recordPath()) << ended << " f 4\n";
    ASSERT_EQ(chown(recordPath().c_str(), 4242, 4242), 0) << "run as root";
    EXPECT_TRUE(record_.takeOver().empty()) << "a record of another user";
}

TEST_F(HandleRecordTest, NothingIsRecordedWithoutARuntimeFolderOrForANameUnfitForAFile) {
    BrickHandleSet held;
    held.fileHandles = {1};
    HandleRecord("../usb-0016530A757B").store(held);
    HandleRecord("").store(held);
    EXPECT_TRUE(temp_.entries().empty());
    ScopedEnv none("XDG_RUNTIME_DIR", std::nullopt);
    record_.store(held);
    EXPECT_FALSE(std::filesystem::exists(recordPath()));
}

}  // namespace
