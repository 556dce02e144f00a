// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does while a command that talks to the brick runs on the UI thread (Download,
// Upload, Refresh): the status poller only keeps the brick awake, and a bar over the status bar
// tells how far the command has come, drawn at once though the event loop waits for the command.
// The window takes no input until the command ends: clicks and keys meanwhile are dropped.
#pragma once

#include <cstdint>
#include <string>

#include "app/status_poller.h"
#include "ui/ui.h"
#include "link/brick_link.h"

class CommandProgress {
public:
    // `commandName` heads the bar's text, "Download" for example.
    explicit CommandProgress(std::string commandName);
    ~CommandProgress();  // the bar goes, status passes resume
    CommandProgress(const CommandProgress&) = delete;
    CommandProgress& operator=(const CommandProgress&) = delete;

    // "Download: 12000 von 60000 Byte"
    void showBytes(int64_t doneBytes, int64_t totalBytes);
    // "Aktualisieren: 12 Dateien", with a busy bar: the whole is not known in advance.
    void showCount(int64_t count, const std::string& unit);
    // For the link's transfers: shows each step's bytes.
    TransferProgress bytesShown();

private:
    std::string commandName_;
    StatusPassesHeld passesHeld_;
    ui::InputDropped inputDropped_;
};
