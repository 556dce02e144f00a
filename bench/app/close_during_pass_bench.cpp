// SPDX-License-Identifier: GPL-3.0-or-later
// Time from the close request to the end of the process while a status poller pass is in flight.
// Each run forks a child that is the whole program (start-up, the long-running poller, the event
// loop, shut-down) connected to a simulated brick that this parent serves with a latency per
// telegram, so that a pass takes a good part of a second. When the brick has started answering
// the child's pass, the parent notes the time and tells the child to close its window; the run
// ends when the child process has ended. Prints the median and the extremes; the exit code is 1
// when a close took 0.5 s or longer.
//
//   build/bench/app/app_close_during_pass_bench [runs] [latency_us]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_state.h"
#include "app/lifecycle.h"
#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// The child: waits for the brick to be served, runs the program, closes on the parent's word.
[[noreturn]] void runProgram(int startFd, int closeFd) {
    char byte = 0;
    if (::read(startFd, &byte, 1) != 1) ::_exit(2);
    if (startUp() != StartResult::Started) ::_exit(3);
    currentBrickHandle.store(connectBrick(kNxtBrickKind, 0));
    if (currentBrickHandle.load() <= 0) ::_exit(4);
    ui::testing::processEventsUntil([closeFd] { return readable(closeFd); }, 30000);
    ui::testing::requestClose();
    runEventLoop();
    shutDown();
    ::_exit(0);
}

// One run; the close time in seconds, or a negative value when the run failed.
double closeTime(const std::string& runtimeDir, uint32_t latencyUs) {
    int startPipe[2], closePipe[2];
    if (::pipe(startPipe) != 0 || ::pipe(closePipe) != 0) return -1;
    // Forked before the brick's server thread exists, so the child inherits no thread.
    const pid_t child = ::fork();
    if (child == 0) runProgram(startPipe[0], closePipe[0]);
    ::close(startPipe[0]);
    ::close(closePipe[0]);

    nxtsim::BrickConfig config;
    config.latencyMicroseconds = latencyUs;
    nxtsim::Brick brick(config);
    nxtsim::ServerOptions options;
    options.runtimeDir = runtimeDir;
    std::string error;
    std::unique_ptr<nxtsim::Server> server = nxtsim::Server::start(brick, options, &error);
    const char go = 1;
    if (!server || ::write(startPipe[1], &go, 1) != 1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    // Wait until a pass is under way: the first telegram after a quiet gap (a poller's pause)
    // that follows the first burst of traffic (the connection or the first connected pass).
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    uint32_t seen = brick.telegramCount();
    bool trafficSeen = false;
    auto lastChange = Clock::now();
    while (Clock::now() < deadline) {
        const uint32_t now = brick.telegramCount();
        if (now != seen) {
            const bool afterPause = Clock::now() - lastChange > std::chrono::milliseconds(500);
            seen = now;
            lastChange = Clock::now();
            if (trafficSeen && afterPause) break;
            trafficSeen = true;
        }
        ::usleep(200);
    }
    // Let the pass get to its middle.
    ::usleep(4 * latencyUs);
    const auto closed = Clock::now();
    (void)!::write(closePipe[1], &go, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto ended = Clock::now();
    ::close(startPipe[1]);
    ::close(closePipe[1]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(ended - closed).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const uint32_t latencyUs = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 20000;
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-close-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    setenv("NXT_SIM_DIR", pattern.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double seconds = closeTime(pattern, latencyUs);
        if (seconds < 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            continue;
        }
        times.push_back(seconds);
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    if (times.empty()) return 2;
    std::sort(times.begin(), times.end());
    std::printf("close during a pass (%u us per telegram), %zu runs: median %.3f s, min %.3f s, max %.3f s\n",
                latencyUs, times.size(), times[times.size() / 2], times.front(), times.back());
    return times.back() < 0.5 ? 0 : 1;
}
