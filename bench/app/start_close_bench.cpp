// SPDX-License-Identifier: GPL-3.0-or-later
// Start and close times of the real quarvel program on a private virtual display: from starting
// the process to its window being shown, and from pressing the close box to the end of the
// process. Prints the median and the extremes of several runs; the close time must stay under
// half a second, and the exit code says whether it did.
//
//   quarvel_start_close_bench <path to quarvel> [runs]
#include "x11_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Compared with the slowest close, not the median, and strictly, so a single close of exactly 500
// ms already fails the bench.
constexpr double closeLimitMs = 500.0;

struct Summary {
    double medianMs;
    double fastestMs;
    double slowestMs;
};

// Works on its own copy, so sorting leaves the caller's list in run order. The list must not be
// empty, since the first and last elements are read unchecked. With four times the median is the
// mean of the sorted elements 1 and 2; with eleven it is element 5.
Summary summarize(std::vector<double> timesMs) {
    std::sort(timesMs.begin(), timesMs.end());
    const size_t middle = timesMs.size() / 2;
    const double median =
        timesMs.size() % 2 == 1 ? timesMs[middle] : (timesMs[middle - 1] + timesMs[middle]) / 2.0;
    return {median, timesMs.front(), timesMs.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path to quarvel> [runs]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    // A count that is not a number reads as 0 and is raised to 1, so at least one run is made.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;

    auto display = x11probe::VirtualDisplay::start(1280, 800);
    if (!display) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 2;
    }
    auto connection = x11probe::Display::open(display->name());
    if (!connection) {
        std::fprintf(stderr, "cannot open display %s\n", display->name().c_str());
        return 2;
    }
    // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
    // six X's.
    char simulatorDir[] = "/tmp/quarvel-bench-XXXXXX";
    if (mkdtemp(simulatorDir) == nullptr) {
        return 2;
    }

    std::vector<double> startMs;
    std::vector<double> closeMs;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        // Taken before the process is created, so the cost of creating it counts as start time.
        const auto started = Clock::now();
        auto child = x11probe::ChildProcess::start(
            {program},
            {"DISPLAY=" + display->name(), std::string("NXT_SIM_DIR=") + simulatorDir, "QT_QPA_PLATFORM=xcb"},
            true);
        if (!child) {
            std::fprintf(stderr, "cannot start %s\n", program.c_str());
            return 2;
        }
        const auto window = connection->waitForWindow("Quarvel", std::chrono::seconds(20));
        const auto shown = Clock::now();
        if (!window) {
            ++failures;
            continue;
        }
        const auto closing = Clock::now();
        connection->requestClose(*window);
        const auto exitCode = child->waitForExit(std::chrono::seconds(10));
        const auto ended = Clock::now();
        // No exit within ten seconds and a nonzero exit code both count as a failure. The run's
        // start time is dropped too, so both lists hold the same runs.
        if (!exitCode || *exitCode != 0) {
            ++failures;
            continue;
        }
        startMs.push_back(Milliseconds(shown - started).count());
        closeMs.push_back(Milliseconds(ended - closing).count());
    }
    // Removes the folder only if it is empty; the result is not looked at.
    rmdir(simulatorDir);

    // Keeps empty lists away from summarize.
    if (startMs.empty()) {
        std::fprintf(stderr, "no run ended cleanly (%d failures)\n", failures);
        return 1;
    }
    const Summary start = summarize(startMs);
    const Summary close = summarize(closeMs);
    std::printf("runs: %zu clean, %d failed\n", startMs.size(), failures);
    std::printf("start to window shown:   median %7.1f ms  (fastest %7.1f, slowest %7.1f)\n", start.medianMs,
                start.fastestMs, start.slowestMs);
    std::printf("close box to process end: median %7.1f ms  (fastest %7.1f, slowest %7.1f)\n", close.medianMs,
                close.fastestMs, close.slowestMs);
    const bool closeFastEnough = close.slowestMs < closeLimitMs;
    std::printf("close under %.0f ms in every run: %s\n", closeLimitMs, closeFastEnough ? "yes" : "NO");
    // One failed run is enough for exit code 1, even when the measured closes were fast; 2 is kept
    // for a bench that could not be set up.
    return closeFastEnough && failures == 0 ? 0 : 1;
}
