// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file transfers told their progress, over the real driver and a simulated brick: the
// steps count up to the whole size, the bytes and the telegrams are those of a transfer made in
// one step, and an empty file is told once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "brick_link.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "served_sim_brick.h"

namespace {

using testsupport::patternBytes;

class TransferProgress : public testing::Test, public ServedSimBrick {
protected:
    void SetUp() override { start(nxtsim::BrickConfig{}); }
    void TearDown() override { stop(); }

    using Steps = std::vector<std::pair<int64_t, int64_t>>;
    // The leading :: is needed because inside the fixture the plain name means the fixture class
    // itself. The lambda holds a reference, so the vector must outlive the transfer.
    static ::TransferProgress recorder(Steps& steps) {
        return [&steps](int64_t done, int64_t total) { steps.emplace_back(done, total); };
    }
};

struct SizeCase {
    const char* label;
    size_t sizeBytes;
};

// A failing case prints its name, not its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

// The base fixture derives from plain testing::Test, so the parameter has to come in through
// WithParamInterface.
class TransferProgressSizes : public TransferProgress, public testing::WithParamInterface<SizeCase> {};

TEST_P(TransferProgressSizes, StepsCountUpToTheWholeFileWithTheTelegramsOfOneStep) {
    const size_t size = GetParam().sizeBytes;
    const std::vector<uint8_t> content = patternBytes(size, 3);
    const std::string pcPath = pcDir_.file("source.bin");
    ASSERT_TRUE(testsupport::writeFileBytes(pcPath, content));

    Steps downSteps;
    ASSERT_EQ(downloadFile(brickHandle_, pcPath, "told.bin", recorder(downSteps)), 1);
    ASSERT_TRUE(brick_->file("told.bin"));
    EXPECT_EQ(brick_->file("told.bin")->data, content);

    Steps upSteps;
    const uint32_t before = brick_->telegramCount();
    ASSERT_EQ(uploadFile(brickHandle_, "told.bin", pcDir_.file("told.bin"), recorder(upSteps)), 1);
    const uint32_t toldTelegrams = brick_->telegramCount() - before;
    EXPECT_EQ(testsupport::readFileBytes(pcDir_.file("told.bin")), content);
    ASSERT_EQ(uploadFile(brickHandle_, "told.bin", pcDir_.file("plain.bin")), 1);
    EXPECT_EQ(brick_->telegramCount() - before - toldTelegrams, toldTelegrams);

    for (const Steps& steps : {downSteps, upSteps}) {
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front().first, 0);
        EXPECT_EQ(steps.back().first, static_cast<int64_t>(size));
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].second, static_cast<int64_t>(size));
            if (i > 0) {
                EXPECT_GT(steps[i].first, steps[i - 1].first);
            }
        }
        // Steps of 61 x 58 bytes: as many as the file needs, plus the first report at 0.
        EXPECT_EQ(steps.size(), 1 + (size + 3537) / 3538);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransferProgressSizes,
                         testing::Values(SizeCase{"Empty", 0}, SizeCase{"OneStep", 3538},
                                         SizeCase{"SeveralSteps", 20000}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.label);
                         });

// Over Bluetooth an Upload is one long READ; its progress is told from within it as the bytes
// arrive, with not one telegram more than an Upload told nothing.
TEST(BluetoothTransferProgress, IsToldFromWithinOneLongReadAsTheBytesArrive) {
    testsupport::TempDir runtimeDir, pcDir, configDir;
    const testsupport::ScopedEnv simDir("NXT_SIM_DIR", runtimeDir.path());
    const testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", configDir.path());
    const testsupport::ScopedEnv noRfcomm("NXT_RFCOMM_PREFIX", runtimeDir.path() + "/no-rfcomm");
    startLink();
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    config.passkey = bluetoothPasskey();
    config.bluetoothBytesPerSecond = 400000;  // 60000 bytes take 150 ms on the line
    nxtsim::Brick brick(config);
    const std::vector<uint8_t> content = patternBytes(60000, 5);
    ASSERT_TRUE(brick.addFile("big.bin", content));
    nxtsim::ServerOptions options;
    options.runtimeDir = runtimeDir.path();
    std::string error;
    auto server = nxtsim::Server::start(brick, options, &error);
    ASSERT_NE(server, nullptr) << error;
    const BrickHandle handle = connectBrick(6, -1);
    ASSERT_GT(handle, 0);

    uint32_t before = brick.telegramCount();
    ASSERT_EQ(uploadFile(handle, "big.bin", pcDir.file("plain.bin")), 1);
    const uint32_t plainTelegrams = brick.telegramCount() - before;
    EXPECT_EQ(plainTelegrams, 5u) << "FIND FIRST, CLOSE, OPEN READ, one READ, CLOSE";

    std::vector<int64_t> told;
    before = brick.telegramCount();
    ASSERT_EQ(uploadFile(handle, "big.bin", pcDir.file("told.bin"),
                         [&](int64_t done, int64_t total) {
                             EXPECT_EQ(total, 60000);
                             told.push_back(done);
                         }),
              1);
    EXPECT_EQ(brick.telegramCount() - before, plainTelegrams);
    EXPECT_EQ(testsupport::readFileBytes(pcDir.file("told.bin")), content);
    // Every few kilobytes, from 0 to the whole file, while the one READ came in.
    ASSERT_GE(told.size(), 10u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 60000);
    for (size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i], told[i - 1]);

    // A file the caller has just listed is opened at once: OPEN READ, the one READ, CLOSE; one it
    // listed empty is never opened (the brick would close handle 0 for it), and costs nothing.
    before = brick.telegramCount();
    ASSERT_EQ(uploadListedFile(handle, "big.bin", 60000, pcDir.file("listed.bin"), {}, nullptr), 1);
    EXPECT_EQ(brick.telegramCount() - before, 3u);
    EXPECT_EQ(testsupport::readFileBytes(pcDir.file("listed.bin")), content);
    ASSERT_TRUE(brick.addFile("empty.txt", {}));
    before = brick.telegramCount();
    ASSERT_EQ(uploadListedFile(handle, "empty.txt", 0, pcDir.file("empty.txt"), {}, nullptr), 1);
    EXPECT_EQ(brick.telegramCount() - before, 0u);
    EXPECT_TRUE(std::filesystem::exists(pcDir.file("empty.txt")));

    // Stopped before its READ: a failure, no READ sent, and no PC file.
    before = brick.telegramCount();
    FailureReason reason;
    EXPECT_EQ(uploadFile(
                  handle, "big.bin", pcDir.file("stopped.bin"), [](int64_t, int64_t) {}, &reason,
                  [] { return true; }),
              0);
    EXPECT_EQ(brick.telegramCount() - before, plainTelegrams - 1);
    EXPECT_FALSE(std::filesystem::exists(pcDir.file("stopped.bin")));
    stopLink();
}

}  // namespace
