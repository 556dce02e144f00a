// Finding the bricks there are and opening the one the command line names (--brick): by
// attachment (USB, COM1..COM8, BTH), Bluetooth address, brick name or resource name; without
// --brick, the one brick found over USB, the serial ports or as a simulated brick.
#pragma once

#include <string>
#include <vector>

#include "cli_context.h"

struct FoundBrick {
    std::string resourceName;
    std::string attachment;  // "USB", "COM1".."COM8", "BTH"
    std::string address;     // "00:16:53:0A:75:7B", or empty where nothing tells it
    std::string name;        // UTF-8; empty where it cannot be read without opening the brick
    bool simulated = false;
};

// Every brick found (with Bluetooth when asked), its name and address read from the brick where
// it can be opened without pairing.
std::vector<FoundBrick> describeBricks(bool includeBluetooth, int bluetoothSearchMs);

// Opens the brick the options name. On failure the handle is 0 and *status says why (already
// told on stderr).
BrickHandle openChosenBrick(CliContext& context, ExitStatus* status);
