// SPDX-License-Identifier: GPL-3.0-or-later
// The real quarvel-cli run against simulated bricks served from this test process (so a test
// can see what reached the brick), each in a temporary runtime folder of its own, with PC files
// in a work folder beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"
#include "sim_brick.h"
#include "sim_server.h"

#ifndef QUARVEL_CLI_PATH
#error "QUARVEL_CLI_PATH must name the quarvel-cli executable"
#endif
#ifndef NXT_SIM_PATH
#error "NXT_SIM_PATH must name the nxt-sim executable"
#endif

namespace clitest {

struct CliResult {
    int exitCode = -1;
    std::string out, err;
};

// Starts the program file on the brick as START PROGRAM does, and checks that it runs.
void startProgramOn(nxtsim::Brick& brick, const std::string& name);

class CliTest : public testing::Test {
protected:
    CliTest();
    ~CliTest() override;

    // A brick served until the test ends; a held one as if another program held it.
    nxtsim::Brick& addBrick(nxtsim::BrickConfig config = {}, bool held = false);
    // The brick added `index`-th (from 0).
    nxtsim::Brick& brick(size_t index) { return *bricks_.at(index); }
    // The server of the brick added `index`-th (from 0).
    nxtsim::Server& server(size_t index = 0) { return *servers_.at(index); }
    CliResult run(const std::vector<std::string>& args);
    // The options to start quarvel-cli with, for a test that runs it itself.
    ChildProcess::Options cliOptions(const std::vector<std::string>& args) const;

    testsupport::TempDir rootDir_;
    std::filesystem::path root_;
    std::filesystem::path simDir_, workDir_, configDir_;
    std::filesystem::path runtimeDir_;  // $XDG_RUNTIME_DIR of the runs

private:
    std::vector<std::unique_ptr<nxtsim::Brick>> bricks_;
    std::vector<std::unique_ptr<nxtsim::Server>> servers_;
};

}  // namespace clitest
