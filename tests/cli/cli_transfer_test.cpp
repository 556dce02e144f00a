// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers as a user relies on them: a 64 KiB file comes back whole, a copy cut short by a
// simulator that is killed ends with a failure and leaves the PC file as it was, and the
// progress bar shows on a terminal only.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>

#include "cli_fixture.h"
#include "support/file_bytes.h"
#include "support/wait.h"

namespace {

using testsupport::readFileBytes;

using clitest::CliResult;
using clitest::CliTest;
using testsupport::patternBytes;

size_t entriesIn(const std::filesystem::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST_F(CliTest, A65536ByteFileMakesTheRoundTripWhole) {
    nxtsim::Brick& brick = addBrick();
    const std::vector<uint8_t> log = patternBytes(65536, 8);
    ASSERT_TRUE(brick.addFile("Messung.dat", log));
    const CliResult get = run({"get", "Messung.dat"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(readFileBytes(workDir_ / "Messung.dat").size(), 65536u);
    EXPECT_EQ(readFileBytes(workDir_ / "Messung.dat"), log);

    // The way back replaces the brick's file, whose room counts as free for its successor.
    const std::vector<uint8_t> upload = patternBytes(65536, 9);
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "Messung.dat", upload));
    const CliResult put = run({"put", "Messung.dat"});
    EXPECT_EQ(put.exitCode, 0) << put.err;
    ASSERT_TRUE(brick.file("Messung.dat"));
    EXPECT_EQ(brick.file("Messung.dat")->data, upload);
}

TEST_F(CliTest, AKilledSimulatorLeavesTheExistingPcFileAsItWas) {
    const std::filesystem::path loadDir = root_ / "load", outDir = workDir_ / "out";
    std::filesystem::create_directory(loadDir);
    std::filesystem::create_directory(outDir);
    ASSERT_TRUE(testsupport::writeFileBytes(loadDir / "Messung.dat", patternBytes(65536, 10)));
    const std::vector<uint8_t> before = patternBytes(1234, 11);
    ASSERT_TRUE(testsupport::writeFileBytes(outDir / "Messung.dat", before));

    // The simulator as a program of its own, slowed so that the copy is still running when it
    // is killed.
    ChildProcess::Options simOptions;
    simOptions.args = {NXT_SIM_PATH,   "--dir", simDir_.string(), "--load", loadDir.string(),
                       "--latency-ms", "2"};
    ChildProcess sim(simOptions);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entriesIn(simDir_) == 1; }));

    // On a terminal, so that its progress bar tells when part of the file has come over.
    ChildProcess::Options options = cliOptions({"get", "Messung.dat", "-o", "out"});
    options.onTerminal = true;
    ChildProcess cli(options);
    ASSERT_TRUE(cli.readUntil("3538/65536 bytes")) << cli.out();
    EXPECT_EQ(entriesIn(outDir), 2u);  // the copy so far, in a temporary file beside the target
    sim.kill(SIGKILL);
    const int exitCode = cli.finish();
    EXPECT_EQ(exitCode, 7) << cli.out();
    EXPECT_NE(cli.out().find("stopped answering"), std::string::npos) << cli.out();
    EXPECT_EQ(readFileBytes(outDir / "Messung.dat"), before);
    EXPECT_EQ(entriesIn(outDir), 1u);
}

// Every quarvel-cli run is a process of its own: what a run cut off at some telegram left taken
// on the brick is known to the next run only from the brick's record on disk. Each run is cut at
// each telegram of a put and of a get in turn, and the clean run after it is whole; then a hundred
// cut runs in a row, more than the brick has handles, and a clean get still succeeds.
TEST_F(CliTest, RunsCutAtAnyTelegramLeaveNothingTakenForTheNextRun) {
    nxtsim::Brick& brick = addBrick();
    const std::vector<uint8_t> log = patternBytes(300, 30), fresh = patternBytes(300, 31);
    ASSERT_TRUE(brick.addFile("Messung.dat", log));
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "Neu.dat", fresh));
    const std::vector<std::string> put = {"put", "Neu.dat"}, get = {"get", "Messung.dat"};
    const auto telegramsOf = [&](const std::vector<std::string>& args) {
        const uint32_t before = brick.telegramCount();
        const CliResult clean = run(args);
        EXPECT_EQ(clean.exitCode, 0) << clean.err;
        return brick.telegramCount() - before;
    };
    const auto checkClean = [&](const std::vector<std::string>& args) {
        const CliResult clean = run(args);
        EXPECT_EQ(clean.exitCode, 0) << clean.err;
        if (args == put) {
            ASSERT_TRUE(brick.file("Neu.dat"));
            EXPECT_EQ(brick.file("Neu.dat")->data, fresh);
        } else {
            EXPECT_EQ(readFileBytes(workDir_ / "Messung.dat"), log);
        }
    };
    const uint32_t putTelegrams = telegramsOf(put), getTelegrams = telegramsOf(get);
    for (const auto* args : {&put, &get}) {
        for (uint32_t cut = 0; cut < (args == &put ? putTelegrams : getTelegrams); ++cut) {
            SCOPED_TRACE((*args)[0] + " cut after " + std::to_string(cut) + " telegrams");
            server().cutLinkAfter(cut);
            const CliResult cutRun = run(*args);
            if (args == &put && cutRun.exitCode == 0) {
                EXPECT_EQ(brick.file("Neu.dat")->data, fresh) << "a success is a whole file";
            }
            checkClean(*args);
        }
    }
    for (uint32_t run = 0; run < 100; ++run) {
        const bool putRun = run % 2 == 0;
        server().cutLinkAfter(run % (putRun ? putTelegrams : getTelegrams));
        this->run(putRun ? put : get);
    }
    checkClean(get);
}

struct ProgressCase {
    const char* label;
    bool onTerminal;
};

// A failing case prints its name, not its bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.label; }

class CliProgress : public CliTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(CliProgress, TheBarShowsOnATerminalOnly) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(brick.addFile("Messung.dat", patternBytes(20000)));
    ChildProcess::Options options = cliOptions({"get", "Messung.dat"});
    options.onTerminal = GetParam().onTerminal;
    ChildProcess cli(options);
    EXPECT_EQ(cli.finish(), 0) << cli.out() << cli.err();
    const std::string shown = cli.out() + cli.err();
    if (GetParam().onTerminal) {
        EXPECT_NE(shown.find("get Messung.dat ["), std::string::npos) << shown;
        EXPECT_NE(shown.find("100%  20000/20000 bytes"), std::string::npos) << shown;
    } else {
        // Only the name of the file copied, on stdout.
        EXPECT_EQ(cli.out(), "Messung.dat\n");
        EXPECT_EQ(cli.err(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CliProgress,
                         testing::Values(ProgressCase{"OnATerminal", true}, ProgressCase{"IntoPipes", false}),
                         [](const testing::TestParamInfo<ProgressCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
