// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a link benchmark runs in: a fresh temporary folder holding the simulated brick's
// runtime folder (sim/, this user's only), a configuration home (config/, so that the link's
// passkey is its default) and a folder for PC files (pc/); the driver and the link are pointed
// at them through their environment settings. And a simulated brick served from that folder with
// the link started and connected to it.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/temp_dir.h"

namespace linkbench {

class BenchFolder {
public:
    BenchFolder() {
        namespace fs = std::filesystem;
        fs::create_directory(simDir());
        fs::permissions(simDir(), fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directory(folder_.path() + "/config");
        fs::create_directory(pcDir());
        setenv("NXT_SIM_DIR", simDir().c_str(), 1);
        setenv("NXT_RFCOMM_PREFIX", (folder_.path() + "/no-rfcomm").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_.path() + "/config").c_str(), 1);
    }
    std::string simDir() const { return folder_.path() + "/sim"; }
    std::string pcDir() const { return folder_.path() + "/pc"; }

private:
    testsupport::TempDir folder_;
};

// The brick served in the folder, the link started and connected through `portSelector`. When
// either fails, it says why on stderr, leaves the link stopped and handle() is 0; otherwise the
// caller stops the link before this goes.
class ServedBrick {
public:
    ServedBrick(nxtsim::Brick& brick, const BenchFolder& folder, int32_t portSelector) {
        nxtsim::ServerOptions options;
        options.runtimeDir = folder.simDir();
        std::string error;
        server_ = nxtsim::Server::start(brick, options, &error);
        if (!server_) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return;
        }
        startLink();
        handle_ = connectBrick(kNxtBrickKind, portSelector);
        if (handle_ <= 0) {
            std::fprintf(stderr, "no simulated brick reached\n");
            stopLink();
            handle_ = 0;
        }
    }
    BrickHandle handle() const { return handle_; }

private:
    std::unique_ptr<nxtsim::Server> server_;
    BrickHandle handle_ = 0;
};

}  // namespace linkbench
