// SPDX-License-Identifier: GPL-3.0-or-later
// An environment setting for the length of a scope.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

// Sets (or with nullopt unsets) an environment variable and restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace testsupport
