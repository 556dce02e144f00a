// SPDX-License-Identifier: GPL-3.0-or-later
// Why no brick could be reached, told as the window tells it: the cause in English on stderr,
// its remedy, and its exit status. Causes on this PC's side that keep every brick of a kind from
// being found (BlueZ not running, no adapter, the adapter off, /dev/rfcommN missing) give
// NoBrick; those met opening one brick (no rights on the USB brick or on /dev/rfcommN, a brick
// in firmware-update mode, a failed pairing, a brick off or silent) give the status of that
// failure.
#pragma once

#include <string>

#include "cli_context.h"
#include "link/link_brick_list.h"

// `brick` names the brick in the message (describeBrick).
ExitStatus failConnection(CliContext& context, const std::string& brick, const BrickEntry& entry,
                          ConnectFailure failure);

// No brick matched the choice (--brick or QUARVEL_BRICK, empty for none); the search covered
// Bluetooth when `bluetoothSearched`.
ExitStatus failNoBrick(CliContext& context, const std::string& choice, bool bluetoothSearched);

// After a listing that searched Bluetooth: tells on stderr why Bluetooth could not be searched,
// if it could not.
void tellBluetoothCause(CliContext& context, const std::string& doing);
