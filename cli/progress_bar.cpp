// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the bar: redrawn only when its percentage changes, so a slow link does not flood the
// terminal.
#include "progress_bar.h"

#include <cstdio>

namespace {

// Turns byte or page counts into a text line that overwrites itself by a carriage return. update
// draws until finish ends the line, which the destructor does too if nobody did before.
constexpr int kBarCells = 30;

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal, bool enabled, std::string label, std::string unit)
    : terminal_(terminal), enabled_(enabled), label_(std::move(label)), unit_(std::move(unit)) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t done, int64_t total) {
    if (!enabled_) return;
    // An empty transfer counts as complete. 45 of 200 gives 22 percent, so 6 filled cells and 24
    // dots.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int filled = percent * kBarCells / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarCells - filled), '.');
    char figures[64];
    std::snprintf(figures, sizeof figures, " %3d%%  %lld/%lld ", percent, static_cast<long long>(done),
                  static_cast<long long>(total));
    terminal_ << '\r' << label_ << " [" << bar << ']' << figures << unit_ << std::flush;
    drawn_ = true;
}

void ProgressBar::finish() {
    // A newline is owed only if a bar was drawn; clearing enabled_ makes a second call do nothing.
    if (enabled_ && drawn_) terminal_ << '\n' << std::flush;
    enabled_ = false;
}
