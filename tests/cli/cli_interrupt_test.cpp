// SPDX-License-Identifier: GPL-3.0-or-later
// A transfer ended by the user, over a simulated brick with a brick's USB timing so that a
// 60000-byte copy lasts long enough to be interrupted: Ctrl-C typed on the terminal (and SIGTERM,
// SIGHUP sent) during put and get ends with 128 + the signal, closes the brick's handle (the next
// put of the same size fits and succeeds), leaves no half file on the brick and no temporary
// file on the PC, and an older PC file as it was. A second Ctrl-C ends the program at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>

#include "cli_fixture.h"
#include "sim_options.h"
#include "support/file_bytes.h"

namespace {

using clitest::CliResult;
using clitest::CliTest;
using testsupport::patternBytes;
using testsupport::readFileBytes;

constexpr size_t kFileBytes = 60000;

std::vector<std::string> entriesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

enum class Direction { Put, Get };
enum class How { CtrlC, Terminate, HangUp, CtrlCTwice };

struct InterruptCase {
    const char* label;
    Direction direction;
    How how;
    int exitCode;
};

// A failing case prints its name, not its bytes.
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.label; }

class CliInterrupt : public CliTest, public testing::WithParamInterface<InterruptCase> {
protected:
    nxtsim::Brick& timedBrick() {
        nxtsim::BrickConfig config;
        config.usbPacketMicroseconds = nxtsim::kBrickUsbPacketMicroseconds;
        config.flashPageMicroseconds = nxtsim::kBrickFlashPageMicroseconds;
        return addBrick(config);
    }

    // Starts the command on a terminal, waits until its first step of the copy has gone, then
    // ends it the case's way; the exit code.
    int interrupt(const std::vector<std::string>& args) {
        ChildProcess::Options options = cliOptions(args);
        options.onTerminal = true;
        ChildProcess cli(options);
        EXPECT_TRUE(cli.readUntil("3538/60000 bytes")) << cli.out();
        switch (GetParam().how) {
            case How::CtrlC:
                EXPECT_TRUE(cli.typeOnTerminal("\x03"));
                break;
            case How::CtrlCTwice:
                EXPECT_TRUE(cli.typeOnTerminal("\x03\x03"));
                break;
            case How::Terminate:
                cli.kill(SIGTERM);
                break;
            case How::HangUp:
                cli.kill(SIGHUP);
                break;
        }
        const int exitCode = cli.finish();
        shown_ = cli.out();
        return exitCode;
    }

    std::string shown_;
};

TEST_P(CliInterrupt, TheTransferEndsCleanly) {
    const InterruptCase& c = GetParam();
    nxtsim::Brick& brick = timedBrick();
    // Room for one 60000-byte file and a little more, not for two: a write handle left open
    // would keep its 60000 bytes and the next put would not fit.
    ASSERT_TRUE(brick.addFile("Platzhalter.txt", patternBytes(brick.freeFlashBytes() - 62000)));
    const uint32_t freeBefore = brick.freeFlashBytes();
    const std::vector<uint8_t> content = patternBytes(kFileBytes, 9);
    std::filesystem::create_directory(workDir_ / "out");

    if (c.direction == Direction::Put) {
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "Gross.bin", content));
        EXPECT_EQ(interrupt({"put", "Gross.bin"}), c.exitCode) << shown_;
        EXPECT_FALSE(brick.file("Gross.bin"));
        // Another process may open the brick at once, and a put of the same size fits again.
        const CliResult again = run({"put", "Gross.bin"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        ASSERT_TRUE(brick.file("Gross.bin"));
        EXPECT_EQ(brick.file("Gross.bin")->data, content);
        EXPECT_EQ(run({"rm", "Gross.bin"}).exitCode, 0);
        EXPECT_EQ(brick.freeFlashBytes(), freeBefore);
    } else {
        ASSERT_TRUE(brick.addFile("Gross.bin", content));
        const std::vector<uint8_t> older = patternBytes(500, 3);
        ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "out" / "Gross.bin", older));
        EXPECT_EQ(interrupt({"get", "-o", "out", "Gross.bin"}), c.exitCode) << shown_;
        EXPECT_EQ(readFileBytes(workDir_ / "out" / "Gross.bin"), older);
        if (c.how != How::CtrlCTwice) {
            EXPECT_EQ(entriesIn(workDir_ / "out"), std::vector<std::string>{"Gross.bin"});
        }
        const CliResult again = run({"get", "-o", "out", "Gross.bin"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(readFileBytes(workDir_ / "out" / "Gross.bin"), content);
    }
    if (c.how != How::CtrlCTwice) {
        EXPECT_NE(shown_.find("interrupted"), std::string::npos) << shown_;
    }
}

const InterruptCase kInterruptCases[] = {
    {"PutCtrlC", Direction::Put, How::CtrlC, 130},
    {"GetCtrlC", Direction::Get, How::CtrlC, 130},
    {"PutTerminated", Direction::Put, How::Terminate, 143},
    {"GetHungUp", Direction::Get, How::HangUp, 129},
    // The second Ctrl-C ends the program where it is; the handle it left is given back by the
    // next process that opens the brick.
    {"PutCtrlCTwice", Direction::Put, How::CtrlCTwice, 130},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliInterrupt, testing::ValuesIn(kInterruptCases),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.label);
                         });

// put - waits for stdin; Ctrl-C ends the wait, and nothing reaches the brick.
TEST_F(CliTest, CtrlCEndsAPutWaitingOnStdin) {
    nxtsim::Brick& brick = addBrick();
    ChildProcess::Options options = cliOptions({"-v", "put", "-", "Warten.txt"});
    options.onTerminal = true;
    ChildProcess cli(options);
    ASSERT_TRUE(cli.readUntil("reading stdin")) << cli.out();
    EXPECT_TRUE(cli.typeOnTerminal("\x03"));
    EXPECT_EQ(cli.finish(), 130) << cli.out();
    EXPECT_FALSE(brick.file("Warten.txt"));
}

}  // namespace
