// The Bluetooth passkey handed to the driver when pairing: four decimal digits, "6093" unless
// the user's file $XDG_CONFIG_HOME/quarvel/bluetooth-passkey (read by startLink) names another.
// The value is never logged or shown. Safe to call from any thread.
#pragma once

#include <string>

std::string bluetoothPasskey();
// Takes `passkey` when it is exactly four decimal digits; otherwise refuses it and keeps the
// current value.
bool setBluetoothPasskey(const std::string& passkey);
