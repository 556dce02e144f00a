// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar of a running command and the status passes held meanwhile.
#include "app/command_progress.h"

#include "ui/ui.h"

// Keeps one progress bar for the length of a command: the name given here heads each text, and
// destruction hides the bar before the members holding passes and input go.
CommandProgress::CommandProgress(std::string commandName) : commandName_(std::move(commandName)) {}

CommandProgress::~CommandProgress() { ui::hideProgress(); }

void CommandProgress::showBytes(int64_t doneBytes, int64_t totalBytes) {
    ui::showProgress(
        commandName_ + ": " + std::to_string(doneBytes) + " von " + std::to_string(totalBytes) + " Byte",
        doneBytes, totalBytes);
}

void CommandProgress::showCount(int64_t count, const std::string& unit) {
    ui::showProgress(commandName_ + ": " + std::to_string(count) + " " + unit, 0, 0);
}

TransferProgress CommandProgress::bytesShown() {
    // The callback captures this, so it must not outlive the object.
    return [this](int64_t doneBytes, int64_t totalBytes) { showBytes(doneBytes, totalBytes); };
}
