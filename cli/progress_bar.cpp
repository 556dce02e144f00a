// Drawing the bar: redrawn only when its percentage changes, so a slow link does not flood the
// terminal.
#include "progress_bar.h"

#include <cstdio>

namespace {

// Turns byte counts into one line that a carriage return rewrites in place. lastPercent_ starts at
// -1, so the first update draws even at 0 percent. finish disables the bar, so the destructor can
// call it again without a second newline.
constexpr int kBarCells = 30;

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal, bool enabled, std::string label)
    : terminal_(terminal), enabled_(enabled), label_(std::move(label)) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t doneBytes, int64_t totalBytes) {
    if (!enabled_) return;
    // An empty transfer counts as complete, which also avoids dividing by zero.
    const int percent = totalBytes > 0 ? static_cast<int>(doneBytes * 100 / totalBytes) : 100;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    // Rounds down: 45 percent fills 13 of the 30 cells.
    const int filled = percent * kBarCells / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarCells - filled), '.');
    char figures[64];
    std::snprintf(figures, sizeof figures, " %3d%%  %lld/%lld bytes", percent,
                  static_cast<long long>(doneBytes), static_cast<long long>(totalBytes));
    terminal_ << '\r' << label_ << " [" << bar << ']' << figures << std::flush;
    drawn_ = true;
}

void ProgressBar::finish() {
    if (enabled_ && drawn_) terminal_ << '\n' << std::flush;
    enabled_ = false;
}
