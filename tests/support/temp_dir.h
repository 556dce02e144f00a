// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder of mode 0700 under TMPDIR for one test, removed with everything in it when
// it goes out of scope.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    // Throws std::runtime_error when no folder can be made: the test then fails at once.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const;
    // The names of the folder's entries, hidden ones included, in no particular order.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

}  // namespace testsupport
