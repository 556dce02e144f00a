// SPDX-License-Identifier: GPL-3.0-or-later
// The bricks there are, as one list for the window, the command line and the tests: for each
// brick a search finds, its resource name, how it is attached, its Bluetooth address, its name
// where it can be read, whether it is paired and whether another program holds it; and
// connecting to one entry through the same steps as connectBrickWithReason.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link_connection.h"
#include "link_types.h"

struct BrickEntry {
    std::string resourceName;
    // "USB1", "USB2", ... numbered in the list's order, so that USB bricks can be told apart;
    // "COM1".."COM8"; "BTH".
    std::string attachment;
    std::string address;  // "00:16:53:0A:75:7B"; empty where neither name nor brick tells it
    std::string name;     // as the brick holds it (Windows-1252); empty where it was not read
    bool paired = false;  // a Bluetooth brick paired with this PC
    bool busy = false;    // another program holds it ("belegt"): it cannot be opened now
    bool simulated = false;
    bool firmwareUpdate = false;  // ticking: no NXT firmware runs, it cannot be opened
};

struct BrickListRequest {
    bool bluetooth = false;  // also Bluetooth bricks, found within bluetoothSearchMs
    int32_t bluetoothSearchMs = 0;
    bool readFromBricks = true;  // open each brick but the Bluetooth ones for name and address
};

// Every brick one search finds: the USB bricks, then the serial ports, then the Bluetooth
// bricks, each in the driver's order. Reading from the bricks opens each one
// (but those over Bluetooth, which would need pairing) and lets go of it again, except a brick
// this process already has open, whose connection is kept; a brick that another program holds
// is marked busy. Empty when none is found.
std::vector<BrickEntry> listBricks(const BrickListRequest& request);

// Name and address read from the brick itself, and busy when another program holds it; a brick
// that cannot be opened or does not answer keeps what its resource name told. Nothing for a
// Bluetooth brick.
void readEntryFromBrick(BrickEntry& entry);

// Asked before pairing with a Bluetooth brick that is not paired yet: the passkey to pair with
// (the proposal, or what the user typed), or nothing when the user cancelled.
using PasskeyQuestion =
    std::function<std::optional<std::string>(const BrickEntry& entry, const std::string& proposedPasskey)>;

// Opens the brick of that entry: a Bluetooth brick is paired first (after the question, when
// one is given and the brick is not paired yet; the Bluetooth passkey otherwise), then the brick
// is looked up again by its resource name and opened. The failure is as connectBrickWithReason
// gives it; a cancelled question fails with NXT_ERR_BT_AUTH_CANCELED, an entry no longer found
// with NXT_ERR_NO_BRICK_FOUND.
ConnectOutcome connectEntry(const BrickEntry& entry, const PasskeyQuestion& askPasskey = {});
// connectEntry for a bare resource name.
ConnectOutcome connectResourceName(const std::string& resourceName);
