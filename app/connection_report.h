// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the user how a connection attempt ended, and filling the display at once after one
// that succeeded.
#pragma once

#include <cstdint>
#include <string>

// handle <= 0: the "Keine Verbindung" box, its text followed by `causeLine` on a line of its own
// when that is not empty; the poller shows the disconnected state at its next pass. handle > 0:
// the "Verbindung erfolgreich" box, then, once it is closed, a single-pass poller and a refresh
// of the brick content. UI thread.
void reportConnectResult(int32_t handle, const std::string& causeLine = {});
