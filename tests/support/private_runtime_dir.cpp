// SPDX-License-Identifier: GPL-3.0-or-later
// Gives every test process a runtime folder of its own ($XDG_RUNTIME_DIR), made before main and
// removed at exit. The driver keeps per-brick records of the brick handles a process left open
// in that folder, and the simulated bricks of different test processes share their serial
// numbers: with one folder for all, a test that ends with handles open would hand them to
// whichever test connects next, beside it. This file is compiled into each test executable
// (an interface source of the test support library), so that no test can forget it.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "quarvel-run-XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr) return;  // the tests then share the caller's
        path_ = pattern;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

private:
    std::string path_;
};

const PrivateRuntimeDir privateRuntimeDir;

}  // namespace
