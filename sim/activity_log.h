// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated brick does, told as lines for a person watching it: tones and sound files
// played, motor settings, programs started and stopped, files written and deleted. The log keeps
// a picture of the brick and compares the brick with it after each telegram, so it needs nothing
// from the command handlers; the first picture is taken when the log is made, so files loaded
// before then are not reported.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim_brick.h"

namespace nxtsim {

class ActivityLog {
public:
    explicit ActivityLog(const Brick& brick);

    // The lines for everything that changed since the last call, oldest first, each beginning
    // with "nxt-sim: ". Any thread; calls are serialised.
    std::vector<std::string> newLines();

private:
    struct Picture {
        size_t toneCount = 0;
        size_t soundCount = 0;
        std::array<OutputState, 3> outputs{};
        std::optional<std::string> program;
        std::map<std::string, size_t> fileSizes;  // by name as the brick keeps it
    };
    Picture take() const;

    const Brick& brick_;
    std::mutex mutex_;
    Picture last_;
};

// One line of the log for an output's settings, e.g.
// "motor A: power -75, mode on+brake+regulated, regulation speed, turn ratio 0, running, no limit".
std::string describeOutput(int port, const OutputState& output);

}  // namespace nxtsim
