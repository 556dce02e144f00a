// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for another thread's work by its effect: a condition tested until it holds or a bound
// runs out, never a fixed sleep.
#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// True as soon as `condition` holds; false when `boundMs` passed first.
bool waitUntil(const std::function<bool()>& condition, int32_t boundMs = 5000);

}  // namespace testsupport
