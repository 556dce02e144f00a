// SPDX-License-Identifier: GPL-3.0-or-later
// A 60000-byte Download over a slow simulated Bluetooth link (a crowded classroom, a distant
// brick): the brick's timing with its serial line at 7000 and at 5000 bytes a second, the WRITEs
// streamed without replies, each with its time and whether the brick holds the whole file.
// Serves the brick in this process from a fresh runtime folder.
//
//   build/bench/link/link_slow_bluetooth_bench [BYTES_PER_SECOND ...]   (default 7000 5000)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_options.h"
#include "sim_server.h"
#include "support/file_bytes.h"

namespace {

bool downloadAt(uint32_t bytesPerSecond) {
    const linkbench::BenchFolder folder;
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    nxtsim::applyBrickTiming(&config);
    config.bluetoothBytesPerSecond = bytesPerSecond;
    config.passkey = bluetoothPasskey();  // the link pairs with its own
    nxtsim::Brick brick(config);
    const linkbench::ServedBrick served(brick, folder, -1);
    const BrickHandle handle = served.handle();
    if (handle <= 0) return false;
    const std::vector<uint8_t> content = testsupport::patternBytes(60000);
    const std::string pcFile = folder.pcDir() + "/big.bin";
    bool ok = testsupport::writeFileBytes(pcFile, content);
    const uint32_t before = brick.telegramCount();
    const auto start = std::chrono::steady_clock::now();
    ok = ok && downloadFile(handle, pcFile, "big.bin") == 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto onBrick = brick.file("big.bin");
    ok = ok && onBrick && onBrick->data == content;
    std::printf("download 60000 bytes at %5u bytes/s: %7.3f s  %4u telegrams  %s\n", bytesPerSecond, seconds,
                brick.telegramCount() - before, ok ? "ok" : "FAILED");
    std::fflush(stdout);
    stopLink();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> rates;
    for (int i = 1; i < argc; ++i) rates.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
    if (rates.empty()) rates = {7000, 5000};
    bool ok = true;
    for (uint32_t rate : rates) ok = downloadAt(rate) && ok;
    return ok ? 0 : 1;
}
