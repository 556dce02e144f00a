// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of the link over simulated Bluetooth with a brick's timing (nxt-sim's --brick-timing
// estimates: 30 ms turnaround, 20000 bytes a second each way, 4 ms a flash page): a 60000-byte
// Upload told its progress against one that is not, and against the link model's bound for the
// telegrams an Upload needs (one long READ); a 1 KiB Upload (by name, and of a file just listed,
// as quarvel-cli get makes it) and Download (told their progress); a screenshot. Each with the telegrams the brick received
// for it. Serves the brick in this process from a fresh runtime folder.
//
//   build/bench/link/link_bluetooth_pace_bench [RUNS]   (default 3; the median of each is shown)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_options.h"
#include "sim_server.h"
#include "support/file_bytes.h"

namespace {

struct Measured {
    double seconds = 0;
    uint32_t telegrams = 0;
    bool ok = true;
};

// Runs `step` `runs` times: the median time, the telegrams of the last run, and whether every
// run succeeded.
Measured measure(nxtsim::Brick& brick, int runs, const std::function<bool()>& step) {
    std::vector<double> seconds;
    Measured result;
    for (int run = 0; run < runs; ++run) {
        const uint32_t before = brick.telegramCount();
        const auto start = std::chrono::steady_clock::now();
        result.ok = step() && result.ok;
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        result.telegrams = brick.telegramCount() - before;
    }
    std::sort(seconds.begin(), seconds.end());
    result.seconds = seconds[seconds.size() / 2];
    return result;
}

// The model's time for one telegram and its reply over Bluetooth: the request on the line, the
// turnaround, the reply on the line (each with its 2-byte length prefix).
double exchangeSeconds(size_t requestBytes, size_t replyBytes) {
    const double rate = nxtsim::kBrickBluetoothBytesPerSecond;
    return (requestBytes + 2) / rate + nxtsim::kBrickBluetoothTurnaroundMicroseconds / 1e6 +
           (replyBytes + 2) / rate;
}

// What an Upload of `sizeBytes` cannot take less than: FIND FIRST and CLOSE of its search (the
// size is asked once, and an empty file is never opened; the CLOSE goes without a reply, as the
// OPEN READ's reply follows it), OPEN READ, one long READ, CLOSE.
double uploadBoundSeconds(size_t sizeBytes) {
    const double unansweredClose = (3 + 2) / nxtsim::kBrickBluetoothBytesPerSecond;
    return exchangeSeconds(22, 28) + unansweredClose + exchangeSeconds(22, 8) +
           exchangeSeconds(5, 6 + sizeBytes) + exchangeSeconds(3, 4);
}

void print(const char* what, const Measured& m) {
    std::printf("%-40s %7.3f s  %4u telegrams  %s\n", what, m.seconds, m.telegrams, m.ok ? "ok" : "FAILED");
    std::fflush(stdout);
}

bool run(int runs) {
    const linkbench::BenchFolder folder;
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    nxtsim::applyBrickTiming(&config);
    config.passkey = bluetoothPasskey();  // the link pairs with its own
    nxtsim::Brick brick(config);
    const linkbench::ServedBrick served(brick, folder, -1);
    const BrickHandle handle = served.handle();
    if (handle <= 0) return false;

    const std::vector<uint8_t> big = testsupport::patternBytes(60000),
                               small = testsupport::patternBytes(1024);
    bool ok = brick.addFile("big.bin", big) && brick.addFile("small.bin", small);
    const std::string pc = folder.pcDir() + "/";
    ok = ok && testsupport::writeFileBytes(pc + "small.bin", small);
    int64_t lastDone = -1;
    int progressCalls = 0;
    const TransferProgress progress = [&](int64_t doneBytes, int64_t) {
        lastDone = doneBytes;
        ++progressCalls;
    };

    const Measured plain = measure(brick, runs, [&] {
        return uploadFile(handle, "big.bin", pc + "big.bin") == 1 &&
               testsupport::readFileBytes(pc + "big.bin") == big;
    });
    const Measured told = measure(brick, runs, [&] {
        progressCalls = 0;
        return uploadFile(handle, "big.bin", pc + "big.bin", progress) == 1 && lastDone == 60000 &&
               testsupport::readFileBytes(pc + "big.bin") == big;
    });
    const int bigProgressCalls = progressCalls;
    const Measured get = measure(brick, runs, [&] {
        return uploadFile(handle, "small.bin", pc + "copy.bin", progress) == 1 &&
               testsupport::readFileBytes(pc + "copy.bin") == small;
    });
    // quarvel-cli get: its listing has given the size, and the file is opened at once.
    const Measured getListed = measure(brick, runs, [&] {
        return uploadListedFile(handle, "small.bin", 1024, pc + "copy.bin", progress, nullptr) == 1 &&
               testsupport::readFileBytes(pc + "copy.bin") == small;
    });
    const Measured put = measure(brick, runs, [&] {
        const bool done = downloadFile(handle, pc + "small.bin", "new.bin", progress) == 1;
        const auto onBrick = brick.file("new.bin");
        const bool same = onBrick && onBrick->data == small;
        return done && same && deleteBrickFile(handle, "new.bin") == 1;
    });
    // The Download's own telegrams, without the DELETE that makes room for the next run.
    const Measured putOnce =
        measure(brick, 1, [&] { return downloadFile(handle, pc + "small.bin", "new.bin", progress) == 1; });
    // Over the file the last one left: the old one is read, deleted and kept until the new one is whole.
    const Measured putOver = measure(
        brick, runs, [&] { return downloadFile(handle, pc + "small.bin", "new.bin", progress) == 1; });
    const Measured screen = measure(brick, runs, [&] {
        const BrickScreen shown = readBrickScreen(handle);
        return shown.status == 0 && shown.pixels.size() == size_t{kScreenWidthPixels} * kScreenHeightPixels;
    });
    stopLink();

    const double bound = uploadBoundSeconds(60000);
    std::printf("Bluetooth with a brick's timing: %u us turnaround, %u bytes/s; median of %d runs\n",
                nxtsim::kBrickBluetoothTurnaroundMicroseconds, nxtsim::kBrickBluetoothBytesPerSecond, runs);
    print("upload 60000 bytes, no progress", plain);
    print("upload 60000 bytes, progress told", told);
    std::printf("%-40s %7.3f s  (FIND FIRST, CLOSE unanswered, OPEN READ, READ 60000, CLOSE)\n",
                "link model's bound", bound);
    std::printf("progress told %d times in one upload\n", bigProgressCalls);
    std::printf("ratio progress / no progress: %.3f (goal <= 1.02)\n", told.seconds / plain.seconds);
    std::printf("ratio progress / model bound: %.3f (goal <= 1.05)\n", told.seconds / bound);
    print("get 1 KiB (uploadFile, progress told)", get);
    print("get 1 KiB listed (uploadListedFile)", getListed);
    print("put 1 KiB (downloadFile, progress told)", putOnce);
    std::printf("%-40s %7.3f s  (median, with the DELETE after each run)\n", "put 1 KiB and delete",
                put.seconds);
    print("put 1 KiB over a 1 KiB file", putOver);
    print("screenshot (display IO map)", screen);
    return ok && plain.ok && told.ok && get.ok && getListed.ok && put.ok && putOnce.ok && putOver.ok &&
           screen.ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    return run(runs) ? 0 : 1;
}
