// SPDX-License-Identifier: GPL-3.0-or-later
// "NXT wählen …": a dialog that lists the bricks as they are found (the Bluetooth search runs
// while it is open) and connects to the one chosen through the connection flow and boxes of the
// "Verbindung" menu, asking for the passkey before it pairs with a Bluetooth brick. The last
// brick chosen is remembered in the user's settings and selected first next time.
#pragma once

#include <cstdint>
#include <string>

#include "link/brick_link.h"

// The setting that holds the resource name of the brick chosen last.
inline constexpr const char* kLastBrickSetting = "connection/lastBrick";

// The dialog's row for a brick: name, attachment, address, and "gekoppelt" or "belegt".
// Windows-1252, '\n' between the columns.
std::string brickRowText(const BrickEntry& entry);

// Opens the dialog; after "Verbinden" connects to the brick chosen. UI thread.
void chooseBrickAction(int32_t unused);
