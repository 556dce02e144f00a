// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli's --all against putting the same file on each brick in turn: four simulated USB
// bricks served in this process with a brick's link timing (nxt-sim's --brick-timing: one
// 64-byte packet per 1 ms, 4 ms per flash page), quarvel-cli run in-process. Prints the median
// time of each way, their ratio, and whether every brick holds the file byte for byte.
//
//   build/bench/cli/cli_all_bricks_bench [BYTES] [RUNS]   (default 60000 bytes, 3 runs)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "sim_brick.h"
#include "sim_options.h"
#include "sim_server.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

constexpr int kBrickCount = 4;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The seconds one quarvel-cli run took; false in *ok when it failed.
double timedRun(const std::vector<std::string>& args, bool* ok) {
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    const int code = runQuarvelCli(args, out, err, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
        std::fprintf(stderr, "quarvel-cli failed (%d): %s", code, err.str().c_str());
        *ok = false;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t bytes = argc > 1 ? std::stoul(argv[1]) : 60000;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
    testsupport::TempDir simDir, pcDir;
    setenv("NXT_SIM_DIR", simDir.path().c_str(), 1);
    setenv("NXT_RFCOMM_PREFIX", (simDir.path() + "/no-rfcomm").c_str(), 1);
    setenv("XDG_CONFIG_HOME", pcDir.path().c_str(), 1);

    std::vector<std::unique_ptr<nxtsim::Brick>> bricks;
    std::vector<std::unique_ptr<nxtsim::Server>> servers;
    for (int i = 0; i < kBrickCount; ++i) {
        nxtsim::BrickConfig config;
        config.name = "Klasse " + std::to_string(i + 1);
        config.btAddress = {0x00, 0x16, 0x53, 0x4B, 0x4C, static_cast<uint8_t>(i + 1)};
        nxtsim::applyBrickTiming(&config);
        bricks.push_back(std::make_unique<nxtsim::Brick>(config));
        nxtsim::ServerOptions options;
        options.runtimeDir = simDir.path();
        std::string error;
        servers.push_back(nxtsim::Server::start(*bricks.back(), options, &error));
        if (!servers.back()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    const std::vector<uint8_t> data = testsupport::patternBytes(bytes);
    const std::string file = pcDir.path() + "/bench.rxe";
    if (!testsupport::writeFileBytes(file, data)) return 1;

    std::vector<double> parallel, oneAfterAnother;
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        parallel.push_back(timedRun({"--all", "put", file}, &ok));
        double seconds = 0;
        for (int i = 1; i <= kBrickCount; ++i)
            seconds += timedRun({"--brick", "USB" + std::to_string(i), "put", file}, &ok);
        oneAfterAnother.push_back(seconds);
    }
    for (const auto& brick : bricks) {
        const auto onBrick = brick->file("bench.rxe");
        ok = ok && onBrick && onBrick->data == data;
    }
    const double all = median(parallel), each = median(oneAfterAnother);
    std::printf(
        "%d USB bricks, %zu bytes each, median of %d runs: --all %.3f s, one after another %.3f s, "
        "ratio %.2f, files %s\n",
        kBrickCount, bytes, runs, all, each, each / all, ok ? "equal" : "DIFFER");
    servers.clear();
    return ok ? 0 : 1;
}
