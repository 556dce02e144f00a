// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line progress bar for transfers on a terminal, redrawn in place on stderr. Disabled, it
// prints nothing at all, so scripts and logs see only the command's messages.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class ProgressBar {
public:
    // unit names what is counted ("bytes", "pages").
    ProgressBar(std::ostream& terminal, bool enabled, std::string label, std::string unit = "bytes");
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(int64_t done, int64_t total);
    // Ends the line; later updates are ignored.
    void finish();

private:
    std::ostream& terminal_;
    bool enabled_;
    bool drawn_ = false;
    int lastPercent_ = -1;
    std::string label_;
    std::string unit_;
};
