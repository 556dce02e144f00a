// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated brick served in the test process for end-to-end driver tests: a temporary runtime
// folder named by NXT_SIM_DIR, an empty fake USB bus and no RFCOMM ttys (so that nothing of the
// host is found), the driver started, and helpers for whole-file transfers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_usb.h"
#include "nxt_driver.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "test_support.h"

namespace drivertest {

class SimFixture : public ::testing::Test {
protected:
    // Makes the brick and serves it; fails the test when the server cannot start.
    void serve(nxtsim::BrickConfig config = {}, bool socket = true, bool pty = false);
    // Searches (with the Bluetooth flag) and opens the first brick found.
    int32_t openFirstBrick(uint8_t bluetooth = 0);
    // Serves a brick attached over USB or Bluetooth (then paired with its default passkey) and
    // opens it: the brick handle, 0 (and the test failed) when that did not work.
    int32_t serveAndOpen(bool bluetooth);
    // The resource names of a search.
    std::vector<std::string> resourceNames(uint8_t bluetooth = 0);

    TempDir temp_;
    ScopedEnv simDir_{"NXT_SIM_DIR", temp_.path()};
    // The handle records of the bricks (in quarvel/) stay inside the test's folder.
    ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", temp_.path()};
    ScopedEnv rfcomm_{"NXT_RFCOMM_PREFIX", temp_.path() + "/no-rfcomm"};
    FakeUsb usb_;
    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::Server> server_;
    DriverSession session_;  // closed first, before the server stops
};

struct Transfer {
    int32_t status = 0;
    uint32_t movedBytes = 0;
    std::vector<uint8_t> data;
};

// createFile, openForWrite with the size, one write, close; the status of the first failing step.
Transfer writeBrickFile(int32_t nxt, const std::string& name, const std::vector<uint8_t>& data);
// createFile, getSize, openForRead, one read of that size, close.
Transfer readBrickFile(int32_t nxt, const std::string& name);

}  // namespace drivertest
