// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli firmware against a simulated brick served from the test process, its boot ROM's
// page-writing routine run by the ARM emulator: a running brick's files saved, the firmware
// written and the files back; a ticking brick written as it is; the exit statuses of a file that
// is no firmware, a write that stopped and the options that exclude each other.
#include <filesystem>
#include <map>

#include "cli_fixture.h"
#include "served_brick.h"
#include "support/file_bytes.h"
#include "support/firmware_image.h"

namespace clitest {
namespace {

using namespace std::chrono_literals;

// A test calls serve() first and then runs the CLI on the file serve() wrote. image_ is both that
// file's content and what the flash must hold after a complete write, so tests compare
// served_->flash() with it. brick_ shows the rest: its files, its telegram count and whether it
// was left in the boot ROM.
class CliFirmware : public CliTest {
protected:
    void serve(bool ticking, uint32_t dropAfterPages = 0) {
        brick_ = std::make_unique<nxtsim::Brick>();
        brick_->addDemoFiles();
        nxtsim::ServedBrickOptions options;
        // The same folder goes to the CLI as NXT_SIM_DIR, so this brick is the one it finds.
        options.server.runtimeDir = simDir_.string();
        options.ticking = ticking;
        options.dropBootLinkAfterPages = dropAfterPages;
        std::string error;
        served_ = nxtsim::ServedBrick::start(*brick_, options, &error);
        ASSERT_NE(served_, nullptr) << error;
        image_ = testsupport::firmwareImageForTests();
        ASSERT_TRUE(testsupport::writeFileBytes((workDir_ / "nxt_firmware.bin").string(), image_));
    }
    // The server was started on a reference to *brick_, so it goes first, while the brick still
    // exists. Resetting a null served_ does nothing, which covers a serve() that failed.
    void TearDown() override { served_.reset(); }

    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::ServedBrick> served_;
    std::vector<uint8_t> image_;
};

TEST_F(CliFirmware, ARunningBricksFilesAreSavedAndPutBack) {
    serve(false);
    std::map<std::string, std::vector<uint8_t>> before;
    // The snapshot has to be taken before the run, since the files are written back to this same
    // brick. Keying by name makes the comparison independent of the order in which files() lists
    // them.
    for (const nxtsim::FileInfo& file : brick_->files()) before[file.name] = file.data;
    const CliResult result = run({"firmware", "nxt_firmware.bin", "--backup", "saved"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(served_->flash() == image_);
    std::map<std::string, std::vector<uint8_t>> after;
    for (const nxtsim::FileInfo& file : brick_->files()) after[file.name] = file.data;
    EXPECT_EQ(after, before) << "every file back, byte for byte (the settings file the same defaults)";
    const auto folders = std::vector<std::filesystem::directory_entry>(
        std::filesystem::directory_iterator(workDir_ / "saved"), std::filesystem::directory_iterator());
    ASSERT_EQ(folders.size(), 1u);
    // rfind with start position 0 can match at index 0 only, so this tests for a prefix.
    EXPECT_EQ(folders[0].path().filename().string().rfind("NXT-", 0), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders[0].path()),
                            std::filesystem::directory_iterator()),
              static_cast<long>(before.size()));
}

TEST_F(CliFirmware, ATickingBrickIsWrittenAsItIs) {
    serve(true);
    const CliResult result = run({"firmware", "nxt_firmware.bin"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(served_->flash() == image_);
    EXPECT_FALSE(brick_->inBootRom());
    // No --backup is given here, so the check looks beneath root_, which the run has as its HOME.
    EXPECT_FALSE(std::filesystem::exists(root_ / "NXT-Sicherung")) << "nothing to save on a ticking brick";
}

TEST_F(CliFirmware, OnATerminalAProgressBarCountsThePages) {
    serve(true);
    ChildProcess::Options options = cliOptions({"firmware", "nxt_firmware.bin"});
    options.onTerminal = true;
    ChildProcess cli(options);
    EXPECT_TRUE(cli.readUntil("1024/1024 pages")) << cli.out();
    EXPECT_EQ(cli.finish(), 0) << cli.out();
    EXPECT_NE(cli.out().find("firmware ["), std::string::npos) << cli.out();
}

TEST_F(CliFirmware, AWriteThatStopsExitsWith14AndCanBeRepeated) {
    // The link drops after 300 pages, and the message must name that same count out of 1024. The
    // second run meets the same served brick, with no new serve() between.
    serve(true, 300);
    CliResult result = run({"firmware", "nxt_firmware.bin"});
    EXPECT_EQ(result.exitCode, 14) << result.err;
    EXPECT_NE(result.err.find("at page 300 of 1024"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("can be written again"), std::string::npos) << result.err;
    result = run({"firmware", "nxt_firmware.bin"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(CliFirmware, FilesThatAreNoFirmwareAreRefusedWith13) {
    serve(false);
    ASSERT_TRUE(testsupport::writeFileBytes((workDir_ / "empty.bin").string(), {}));
    ASSERT_TRUE(testsupport::writeFileBytes((workDir_ / "big.bin").string(),
                                            testsupport::testFirmwareImage(300 * 1024)));
    ASSERT_TRUE(testsupport::writeFileBytes(
        (workDir_ / "bild.png").string(),
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
         0,    0,   1,   0,   0,    0,    1,    8,    6, 0, 0, 0,  0,   0,   0,   0}));
    // Taken once the brick is up and before the refused runs: an equal count afterwards shows that
    // each file was turned down before a telegram went out.
    const uint32_t telegrams = brick_->telegramCount();
    for (const char* file : {"empty.bin", "big.bin", "bild.png"}) {
        const CliResult result = run({"firmware", file});
        EXPECT_EQ(result.exitCode, 13) << file << ": " << result.err;
        EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
    }
    EXPECT_EQ(brick_->telegramCount(), telegrams);
    EXPECT_EQ(run({"firmware", "missing.bin"}).exitCode, 9);
    // Status 2 stands for options that contradict each other or belong to another command, apart
    // from 9 for a missing file and 13 for unsuitable content.
    EXPECT_EQ(run({"firmware", "nxt_firmware.bin", "--backup", "x", "--no-backup"}).exitCode, 2);
    EXPECT_EQ(run({"ls", "--no-backup"}).exitCode, 2);
    EXPECT_FALSE(brick_->inBootRom());
}

}  // namespace
}  // namespace clitest
