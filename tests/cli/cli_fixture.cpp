// The fixture's folders, bricks and runs.
#include "cli_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace clitest {

std::vector<uint8_t> patternBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    uint32_t x = seed * 2654435761u + 7;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CliTest::CliTest() {
    char pattern[] = "/tmp/quarvel-cli-test-XXXXXX";
    root_ = mkdtemp(pattern);
    simDir_ = root_ / "sim";
    workDir_ = root_ / "work";
    configDir_ = root_ / "config";
    std::filesystem::create_directory(simDir_);
    std::filesystem::permissions(simDir_, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(workDir_);
    std::filesystem::create_directories(configDir_ / "quarvel");
}

CliTest::~CliTest() {
    servers_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

nxtsim::Brick& CliTest::addBrick(nxtsim::BrickConfig config) {
    bricks_.push_back(std::make_unique<nxtsim::Brick>(std::move(config)));
    nxtsim::ServerOptions options;
    options.runtimeDir = simDir_.string();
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
