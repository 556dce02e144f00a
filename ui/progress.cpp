// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a command that runs on the UI thread: a bar laid over the status bar, and the
// window drawn at once after each change, though the event loop is not running meanwhile.
#include "ui/toolkit_state.h"

#include <QProgressBar>
#include <QStatusBar>

namespace ui {

using namespace detail;

namespace {

constexpr int kBarSteps = 1000;

}  // namespace

bool showProgress(const std::string& text, int64_t doneBytes, int64_t totalBytes) {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull() || state.statusBar == nullptr) {
        return false;
    }
    if (state.progressBar.isNull()) {
        state.progressBar = new QProgressBar(state.statusBar);
        state.progressBar->setAlignment(Qt::AlignCenter);
        state.progressBar->setTextVisible(true);
    }
    QProgressBar* bar = state.progressBar;
    bar->setGeometry(state.statusBar->rect());
    if (totalBytes > 0) {
        bar->setRange(0, kBarSteps);
        bar->setValue(
            static_cast<int>(std::clamp<int64_t>(doneBytes, 0, totalBytes) * kBarSteps / totalBytes));
    } else {
        bar->setRange(0, 0);  // nothing to measure against: only busy
    }
    // The format would read %p, %v and %m as placeholders.
    bar->setFormat(toQt(text).replace(QLatin1Char('%'), QLatin1String("%%")));
    bar->show();
    bar->raise();
    if (state.progressObserver) {
        state.progressObserver(text, doneBytes, totalBytes);
    }
    drawPendingWithoutInput();
    bar->repaint();
    return true;
}

void hideProgress() {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.progressBar.isNull()) {
        return;
    }
    state.progressBar->hide();
}

}  // namespace ui
