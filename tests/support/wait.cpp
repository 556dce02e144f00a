// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded wait: the condition is tested every millisecond.
#include "support/wait.h"

#include <chrono>
#include <thread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& condition, int32_t boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
