// SPDX-License-Identifier: GPL-3.0-or-later
// The two integers the application's threads share: the current BrickHandle (0 for no brick) and
// the quit flag (1 once the user has asked to quit). Each is read and written as one whole value;
// every use reads it afresh.
#pragma once

#include <atomic>
#include <cstdint>

// The brick every command talks to. Written by each connection attempt and by a poller that
// loses the brick (with a compare-and-swap, so that a newer connection is kept).
extern std::atomic<int32_t> currentBrickHandle;

// Written only by the event loop, and only to 1; read by the loop and by the pollers.
extern std::atomic<int32_t> quitFlag;
