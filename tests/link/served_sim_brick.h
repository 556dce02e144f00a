// SPDX-License-Identifier: GPL-3.0-or-later
// One simulated brick served in a runtime folder of its own, the link started and connected to it;
// PC files go into a second temporary folder. A base for the link tests against nxt-sim's brick.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "brick_link.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/temp_dir.h"

class ServedSimBrick {
protected:
    ~ServedSimBrick() { stop(); }

    // Serves a brick of `config` and connects to it; a failure fails the test.
    void start(const nxtsim::BrickConfig& config);
    // Stops the link, then the brick's serving.
    void stop();

    testsupport::TempDir runtimeDir_;
    testsupport::TempDir pcDir_;
    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::Server> server_;
    BrickHandle brickHandle_ = 0;

private:
    bool started_ = false;
};
