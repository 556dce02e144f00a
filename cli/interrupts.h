// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP while quarvel-cli works: the first asks the command to end cleanly
// (a transfer stops at its next step, closes the brick's handle and removes what it half made);
// a second one ends the process at once. The exit status is 128 plus the first signal's number.
#pragma once

#include <signal.h>

class InterruptHandlers {
public:
    // Installs the handlers; the ones before are put back when the object ends.
    InterruptHandlers();
    ~InterruptHandlers();
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

private:
    struct sigaction previous_[3];  // SIGINT, SIGTERM, SIGHUP
};

// The first signal received since the handlers were installed, 0 for none.
int interruptSignal();
inline bool interrupted() { return interruptSignal() != 0; }

// Waits `durationMs` unless a signal arrives first; false when one did (now or before).
bool pauseUnlessInterrupted(int durationMs);
