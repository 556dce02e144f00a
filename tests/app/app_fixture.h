// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the application's GUI tests: a private temporary folder that serves as the simulated
// bricks' runtime folder, so that no brick of the machine is seen, and a
// helper that takes one window event and dispatches it as the event loop does.
#pragma once

#include "app/dispatch.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testsupport::TempDir;

// Points the driver at an empty runtime folder of its own for as long as it lives.
class PrivateSimulatorFolder {
public:
    PrivateSimulatorFolder() { setenv("NXT_SIM_DIR", dir_.path().c_str(), 1); }
    ~PrivateSimulatorFolder() { unsetenv("NXT_SIM_DIR"); }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// The next queued window event, dispatched; false when none came within the bound.
inline bool dispatchNextEvent(int timeoutMs = 5000) {
    if (!ui::testing::processEventsUntil([] { return ui::testing::pendingEventCount() > 0; }, timeoutMs)) {
        return false;
    }
    dispatchEvent(ui::waitEvent());
    return true;
}
