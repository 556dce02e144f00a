// SPDX-License-Identifier: GPL-3.0-or-later
// The Bluetooth passkey handed to the driver when pairing: four decimal digits, "6093" unless
// the user's file $XDG_CONFIG_HOME/quarvel/bluetooth-passkey (read by startLink) names another.
// The value is never logged or shown. Safe to call from any thread.
#pragma once

#include <string>

std::string bluetoothPasskey();
// Takes `passkey` when it is exactly four decimal digits; otherwise refuses it and keeps the
// current value.
bool setBluetoothPasskey(const std::string& passkey);
// Takes the passkey as setBluetoothPasskey does and keeps it for later starts: the user's
// passkey file is replaced whole, mode 0600 in a folder of mode 0700. False, and nothing
// changed, when the passkey is not four digits or the file cannot be written.
bool storeBluetoothPasskey(const std::string& passkey);
// Whether the passkey in use came from a file the group or other users may read (it is used all
// the same, with a warning on stderr at start): for the pairing dialog to say so.
bool bluetoothPasskeyFileReadableByOthers();
// The user's passkey file, where startLink reads the passkey and storeBluetoothPasskey keeps it
// (a PC path); empty when neither XDG_CONFIG_HOME nor HOME names a folder.
std::string bluetoothPasskeyFilePath();
