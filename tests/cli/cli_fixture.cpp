// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture's folders, bricks and runs.
#include "cli_fixture.h"

namespace clitest {

// The telegram is 2 command bytes and a 20-byte name field, zero where the name leaves room:
// "Try-Touch.rtm" with its 13 characters takes bytes 2 to 14, and 15 to 21 stay 0. A name may have
// at most 19 characters, so that a closing zero remains.
void startProgramOn(nxtsim::Brick& brick, const std::string& name) {
    std::vector<uint8_t> telegram(22, 0);  // START PROGRAM with a reply: 00 00 name[20]
    std::copy(name.begin(), name.end(), telegram.begin() + 2);
    const auto reply = brick.handleTelegram(telegram);
    // The size is tested before byte 2, the status, is read; 0 there means success.
    ASSERT_TRUE(reply && reply->size() >= 3 && (*reply)[2] == 0);
    ASSERT_TRUE(brick.runningProgram());
}

CliTest::CliTest() : root_(rootDir_.path()) {
    simDir_ = root_ / "sim";
    workDir_ = root_ / "work";
    configDir_ = root_ / "config";
    runtimeDir_ = root_ / "run";
    std::filesystem::create_directory(runtimeDir_);
    // The XDG rules want a runtime folder that its owner alone can access (mode 0700).
    std::filesystem::permissions(runtimeDir_, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(simDir_);
    std::filesystem::permissions(simDir_, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(workDir_);
    std::filesystem::create_directories(configDir_ / "quarvel");
}

// The servers were started on bricks passed by reference, so they go before bricks_ is destroyed.
CliTest::~CliTest() { servers_.clear(); }

// The brick lives on the heap, so the returned reference stays valid when a later call makes
// bricks_ grow. A call adds one entry to both vectors, even if the server is null, so an index
// means the same brick in both.
nxtsim::Brick& CliTest::addBrick(nxtsim::BrickConfig config, bool held) {
    bricks_.push_back(std::make_unique<nxtsim::Brick>(std::move(config)));
    nxtsim::ServerOptions options;
    options.runtimeDir = simDir_.string();
    options.held = held;
    std::string error;
    servers_.push_back(nxtsim::Server::start(*bricks_.back(), options, &error));
    EXPECT_NE(servers_.back(), nullptr) << error;
    return *bricks_.back();
}

ChildProcess::Options CliTest::cliOptions(const std::vector<std::string>& args) const {
    ChildProcess::Options options;
    options.args = {QUARVEL_CLI_PATH};
    options.args.insert(options.args.end(), args.begin(), args.end());
    // Only this test's simulated bricks: no real serial ports, our own passkey file.
    options.env = {{"NXT_SIM_DIR", simDir_.string()},
                   {"NXT_RFCOMM_PREFIX", (root_ / "no-rfcomm").string()},
                   {"XDG_CONFIG_HOME", configDir_.string()},
                   {"XDG_RUNTIME_DIR", runtimeDir_.string()},
                   {"HOME", root_.string()}};
    options.workDir = workDir_.string();
    return options;
}

CliResult CliTest::run(const std::vector<std::string>& args) {
    ChildProcess child(cliOptions(args));
    CliResult result;
    result.exitCode = child.finish();
    result.out = child.out();
    result.err = child.err();
    return result;
}

}  // namespace clitest
