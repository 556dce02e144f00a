// SPDX-License-Identifier: GPL-3.0-or-later
// The program's life on its main thread: start-up, the event loop, shut-down. `runQuarvel` is the
// whole program; the steps are separate so that tests can drive the real window between them.
#pragma once

enum class StartResult {
    Started,    // the window stands and the poller runs: run the loop, then shut down
    NoDisplay,  // the toolkit could not start; nothing else was started
    NoWindow,   // the main window could not be created; shut down at once
};

// Start-up in order: the toolkit, startLink, the icons, the interface texts, the BrickHandle and
// the quit flag to 0, the main window, the status poller.
StartResult startUp();

// Takes window events one at a time and dispatches each until one sets the quit flag; the
// events queued behind that one are left untaken.
void runEventLoop();

// Shut-down in order: the pollers stopped, stopLink, the icons freed, the window closed, the
// toolkit ended. Also right after a start-up that ended with NoWindow.
void shutDown();

// The whole program; its exit code: 0, or 1 when no window could be shown.
int runQuarvel();
