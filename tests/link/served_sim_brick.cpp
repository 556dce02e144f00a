// SPDX-License-Identifier: GPL-3.0-or-later
// The served simulated brick of the link tests.
#include "served_sim_brick.h"

#include <cstdlib>
#include <string>

void ServedSimBrick::start(const nxtsim::BrickConfig& config) {
    brick_ = std::make_unique<nxtsim::Brick>(config);
    nxtsim::ServerOptions options;
    options.runtimeDir = runtimeDir_.path();
    std::string error;
    server_ = nxtsim::Server::start(*brick_, options, &error);
    ASSERT_NE(server_, nullptr) << error;
    // The driver reads the runtime folder's name when it starts.
    setenv("NXT_SIM_DIR", runtimeDir_.path().c_str(), 1);
    startLink();
    started_ = true;
    brickHandle_ = connectBrick(6, 0);
    ASSERT_GT(brickHandle_, 0);
}

void ServedSimBrick::stop() {
    if (started_) stopLink();
    started_ = false;
    server_.reset();
    unsetenv("NXT_SIM_DIR");
}
