// SPDX-License-Identifier: GPL-3.0-or-later
// --all: one subcommand on every brick found, in parallel over USB and one brick after another
// over Bluetooth and the serial ports (one radio link at a time), with one line per brick.
#pragma once

#include "cli_context.h"

using BrickCommand = ExitStatus (*)(CliContext&, BrickHandle);

// The subcommands --all may run.
bool takesAllBricks(const std::string& command);

// Runs the command on each brick with messages kept per brick, then prints one line for each,
// in list order: attachment, address, name and "ok" or what failed. Ok only when every brick
// succeeded; otherwise the status of the first brick that failed (NoBrick when none was found).
ExitStatus runOnAllBricks(CliContext& context, BrickCommand run);
