// SPDX-License-Identifier: GPL-3.0-or-later
// Download and Upload through the Brick link against a simulated brick with a brick's link
// timing (nxt-sim's --brick-timing estimates: USB one 64-byte packet per 1 ms and 4 ms per flash
// page; Bluetooth 30 ms turnaround and 20000 bytes a second each way, the same flash), each file
// moved once as drivers long did (every WRITE answered, READs of 58 bytes: the driver setting
// NXT_REPLIED_TRANSFERS=1) and once streamed (WRITEs without replies, long Bluetooth READs). One
// line per link, size and direction with both times, their ratio and whether the copies are the
// same bytes as the original. Serves the brick in this process from a fresh runtime folder.
//
//   build/bench/link/link_transfer_speed_bench [usb|bluetooth] [BYTES ...]
//   (default: both links; 60000, 65536 and 120000 bytes)
#include <stdlib.h>

#include <algorithm>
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

template <typename Step>
double secondsOf(Step step, bool* ok) {
    const auto start = std::chrono::steady_clock::now();
    *ok = step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timed {
    double seconds = 0;
    bool ok = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One link, one size: Download and Upload, replied and streamed, `runs` times each, the two ways
// taking turns to go first; the median time of each.
bool measure(const char* linkName, nxtsim::Brick& brick, BrickHandle handle, const std::string& pcDir,
             size_t size, int runs) {
    const std::vector<uint8_t> data = testsupport::patternBytes(size);
    const std::string source = pcDir + "/source.bin";
    if (!testsupport::writeFileBytes(source, data)) return false;
    std::vector<double> downSeconds[2], upSeconds[2];
    bool downOk[2] = {true, true}, upOk[2] = {true, true};
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const int streamed = (run + turn) % 2;  // each way goes first in every other run
            if (streamed) {
                unsetenv("NXT_REPLIED_TRANSFERS");
            } else {
                setenv("NXT_REPLIED_TRANSFERS", "1", 1);
            }
            const std::string name = "bench.bin";
            bool done = false;
            downSeconds[streamed].push_back(
                secondsOf([&] { return downloadFile(handle, source, name) == 1; }, &done));
            const auto onBrick = brick.file(name);
            downOk[streamed] = downOk[streamed] && done && onBrick && onBrick->data == data;
            const std::string copy = pcDir + "/copy" + std::to_string(streamed) + ".bin";
            upSeconds[streamed].push_back(
                secondsOf([&] { return uploadFile(handle, name, copy) == 1; }, &done));
            upOk[streamed] = upOk[streamed] && done && testsupport::readFileBytes(copy) == data;
        }
    }
    unsetenv("NXT_REPLIED_TRANSFERS");
    auto print = [&](const char* direction, std::vector<double>* seconds, const bool* ok) {
        const double replied = median(seconds[0]), streamed = median(seconds[1]);
        std::printf(
            "%-9s %-8s %6zu bytes: replied %7.3f s, streamed %6.3f s, ratio %.3f (median of %d), "
            "same bytes: %s\n",
            linkName, direction, size, replied, streamed, streamed / replied, runs,
            ok[0] && ok[1] ? "yes" : "NO");
        std::fflush(stdout);
    };
    print("download", downSeconds, downOk);
    print("upload", upSeconds, upOk);
    return downOk[0] && downOk[1] && upOk[0] && upOk[1];
}

bool runLink(bool bluetooth, const std::vector<size_t>& sizes) {
    const linkbench::BenchFolder folder;
    bool ok = false;
    {
        nxtsim::BrickConfig config;
        config.attachment = bluetooth ? nxtsim::Attachment::Bluetooth : nxtsim::Attachment::Usb;
        nxtsim::applyBrickTiming(&config);
        config.passkey = bluetoothPasskey();  // the link pairs with its own
        nxtsim::Brick brick(config);
        const linkbench::ServedBrick served(brick, folder, bluetooth ? -1 : 0);
        const BrickHandle handle = served.handle();
        ok = handle > 0;
        if (ok) {
            for (size_t size : sizes) {
                if (!ok) break;
                // Over USB both ways take about as long as each other, so a single run could
                // show noise as a difference; over Bluetooth one run shows it plainly.
                ok = measure(bluetooth ? "bluetooth" : "usb", brick, handle, folder.pcDir(), size,
                             bluetooth ? 1 : 5);
            }
            stopLink();
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bool> links = {false, true};
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "usb") {
            links = {false};
        } else if (arg == "bluetooth") {
            links = {true};
        } else {
            sizes.push_back(std::stoul(arg));
        }
    }
    if (sizes.empty()) sizes = {60000, 64 * 1024, 120000};
    std::printf(
        "link timing (estimates): USB %u us a packet, flash %u us a page; Bluetooth %u us turnaround, "
        "%u bytes/s\n",
        nxtsim::kBrickUsbPacketMicroseconds, nxtsim::kBrickFlashPageMicroseconds,
        nxtsim::kBrickBluetoothTurnaroundMicroseconds, nxtsim::kBrickBluetoothBytesPerSecond);
    bool ok = true;
    for (bool bluetooth : links) ok = runLink(bluetooth, sizes) && ok;
    return ok ? 0 : 1;
}
