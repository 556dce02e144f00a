// SPDX-License-Identifier: GPL-3.0-or-later
// Each brick's command runs on a thread of its own with its own output streams, so that the
// lines of one brick never mix with another's; the Bluetooth and serial bricks share one thread.
#include "all_bricks.h"

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include "brick_choice.h"
#include "brick_text.h"
#include "link/link_brick_details.h"

namespace {

constexpr const char* kAllCommands[] = {"put", "run", "stop", "rm", "tone"};

struct BrickRun {
    BrickEntry entry;
    ExitStatus status = ExitStatus::Ok;
    std::string failure;  // the first message the command gave on stderr
};

bool overUsb(const BrickEntry& entry) { return entry.attachment.rfind("USB", 0) == 0; }

// The first line the command told, without the program's prefix.
std::string firstMessage(const std::string& err) {
    std::string line = err.substr(0, err.find('\n'));
    const std::string prefix = "quarvel-cli: ";
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    return line.empty() ? "failed" : line;
}

void runOne(const CliContext& context, BrickCommand run, BrickRun& brick) {
    // Per brick only its outcome is told: no progress bar, no line per file.
    CliOptions options = context.options;
    options.quiet = true;
    std::ostringstream out, err;
    CliContext own{options, out, err, false};
    const BrickHandle handle = openEntry(own, brick.entry, &brick.status);
    if (handle > 0) {
        if (brick.entry.name.empty()) {
            const DeviceDetails device = getDeviceDetails(handle);
            if (device.status == 0) brick.entry.name = device.name;
        }
        brick.status = run(own, handle);
        disconnectBrick(handle);
    }
    if (brick.status != ExitStatus::Ok) brick.failure = firstMessage(err.str());
}

std::string lineOf(const BrickRun& brick) {
    const BrickEntry& entry = brick.entry;
    std::string line = entry.attachment + " " + (entry.address.empty() ? "-" : entry.address) + " \"" +
                       terminalText(utf8FromBrickText(entry.name)) + "\": ";
    return line + (brick.status == ExitStatus::Ok ? "ok" : "failed: " + brick.failure);
}

}  // namespace

bool takesAllBricks(const std::string& command) {
    return std::find(std::begin(kAllCommands), std::end(kAllCommands), command) != std::end(kAllCommands);
}

ExitStatus runOnAllBricks(CliContext& context, BrickCommand run) {
    std::vector<BrickRun> bricks;
    for (BrickEntry& entry : describeBricks(context.options.bluetooth, context.options.bluetoothSearchMs))
        bricks.push_back({std::move(entry), ExitStatus::Ok, {}});
    if (bricks.empty()) return fail(context, ExitStatus::NoBrick, "no brick found");

    std::vector<std::thread> threads;
    std::vector<BrickRun*> oneAfterAnother;
    for (BrickRun& brick : bricks) {
        if (overUsb(brick.entry))
            threads.emplace_back([&context, run, &brick] { runOne(context, run, brick); });
        else
            oneAfterAnother.push_back(&brick);
    }
    threads.emplace_back([&context, run, &oneAfterAnother] {
        for (BrickRun* brick : oneAfterAnother) runOne(context, run, *brick);
    });
    for (std::thread& thread : threads) thread.join();

    ExitStatus status = ExitStatus::Ok;
    for (const BrickRun& brick : bricks) {
        context.out << lineOf(brick) << '\n';
        if (status == ExitStatus::Ok) status = brick.status;
    }
    return status;
}
