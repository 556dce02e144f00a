// SPDX-License-Identifier: GPL-3.0-or-later
// The connection attempt that the "Verbindung" menu starts, and letting go of the brick
// ("Trennen").
#pragma once

#include <cstdint>

// Calls connectBrick with kNxtBrickKind and the PortSelector, stores the result as the current
// BrickHandle at once, whatever it is (a brick connected before is not closed), and hands the
// same value, with the cause of a failure, to the connection report. The sensor type lists start
// again at their first item.
void connectionAttempt(int32_t portSelector);

// Drops the current brick: the handle becomes 0, the brick is let go of (its USB interface
// released, its link closed), and the window shows the disconnected state at once. Without a
// brick it only shows that state. UI thread.
void disconnectAction(int32_t unused);
