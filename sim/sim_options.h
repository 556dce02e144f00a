// The command line of nxt-sim: how the simulated brick is attached, what it is called, what it
// holds at start and which faults it plays.
#pragma once

#include <string>
#include <vector>

#include "sim_brick.h"
#include "sim_server.h"

namespace nxtsim {

struct SimOptions {
    BrickConfig brick;
    ServerOptions server;
    std::string loadDir;  // empty: nothing to preload
    bool demoFiles = false;
    bool printActivity = false;  // one line on stdout for each thing the brick does
    bool help = false;
};

// False with a message when an option is unknown, lacks its value or has a bad one.
bool parseSimOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error);
std::string simUsage();

}  // namespace nxtsim
