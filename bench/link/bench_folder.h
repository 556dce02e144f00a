// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a link benchmark runs in: a fresh temporary folder holding the simulated brick's
// runtime folder (sim/, this user's only), a configuration home (config/, so that the link's
// passkey is its default) and a folder for PC files (pc/); the driver and the link are pointed
// at them through their environment settings.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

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

}  // namespace linkbench
