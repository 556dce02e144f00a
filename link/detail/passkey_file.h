// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the user's Bluetooth passkey file at start-up.
#pragma once

namespace linkdetail {

// Takes the passkey from $XDG_CONFIG_HOME/quarvel/bluetooth-passkey (~/.config without the
// variable) when the file is one line of four decimal digits; otherwise keeps the current value.
// A file the group or others may read is used all the same, with one line on stderr that names
// the file (never the passkey).
void loadBluetoothPasskeyFile();

}  // namespace linkdetail
