// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the bricks there are and opening the one the command line names (--brick, or
// QUARVEL_BRICK when --brick is not given): by attachment (USB, USB1.., COM1..COM8, BTH),
// Bluetooth address, brick name or resource name; without either, the one brick found over USB,
// the serial ports or as a simulated brick.
#pragma once

#include <string>
#include <vector>

#include "cli_context.h"
#include "link/link_brick_list.h"

// The brick the command line chooses: --brick, else $QUARVEL_BRICK, else empty.
std::string brickChoice(const CliOptions& options);

// Every brick found (with Bluetooth when asked), name and address read from each brick that can
// be opened without pairing.
std::vector<BrickEntry> describeBricks(bool includeBluetooth, int bluetoothSearchMs);

// The bricks that match a choice (see brickChoice); every brick but the Bluetooth ones for an
// empty choice. Bluetooth is searched only where the choice asks for it or nothing else matched.
std::vector<BrickEntry> matchingBricks(const std::string& choice, int bluetoothSearchMs);

// "USB1 00:16:53:0A:75:7B "Klasse 1" (USB::SIM::0016530A757B)", for messages.
std::string describeBrick(const BrickEntry& brick);

// Opens the brick of one entry; on failure the handle is 0 and *status says why (told on stderr).
BrickHandle openEntry(CliContext& context, const BrickEntry& entry, ExitStatus* status);

// Opens the brick the options name. On failure the handle is 0 and *status says why (already
// told on stderr).
BrickHandle openChosenBrick(CliContext& context, ExitStatus* status);
