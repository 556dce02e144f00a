// The connection attempt that the "Verbindung" menu starts.
#pragma once

#include <cstdint>

// Calls connectBrick with kNxtBrickKind and the PortSelector, stores the result as the current
// BrickHandle at once, whatever it is (a brick connected before is not closed), and hands the
// same value to the connection report.
void connectionAttempt(int32_t portSelector);
