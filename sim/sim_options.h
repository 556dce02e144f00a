// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of nxt-sim: how the simulated brick is attached, what it is called, what it
// holds at start and which faults it plays.
#pragma once

#include <string>
#include <vector>

#include "sam7_chip.h"
#include "sim_brick.h"
#include "sim_server.h"

namespace nxtsim {

struct SimOptions {
    BrickConfig brick;
    ServerOptions server;
    std::string loadDir;  // empty: nothing to preload
    bool demoFiles = false;
    bool printActivity = false;  // one line on stdout for each thing the brick does
    bool playTones = false;      // the tones also on the PC's sound output
    bool help = false;
    // A class set: this many bricks served at once, each with its own socket, its address the
    // given one counted up and its name numbered; heldBrick (1..brickCount, 0 none) is held.
    int brickCount = 1;
    int heldBrick = 0;
    // Firmware-update mode: started in it, and the boot ROM's faults.
    bool ticking = false;
    ChipFaults chip;
    uint32_t dropBootLinkAfterPages = 0;
    uint32_t firmwareStartMs = 0;  // from a started firmware to the brick's return as an NXT
};

// The configuration of brick `number` (1..options.brickCount) of a class set.
BrickConfig classSetBrick(const SimOptions& options, int number);

// A brick's link timing, as estimated (docs/nxt-protocol-notes.md, the links): one USB packet a
// 1 ms scheduler round, 4 ms to program a flash page (a CLOSE takes two), 30 ms Bluetooth
// turnaround and about 20 KB/s over the Bluetooth chip's serial line.
inline constexpr uint32_t kBrickUsbPacketMicroseconds = 1000;
inline constexpr uint32_t kBrickFlashPageMicroseconds = 4000;
inline constexpr uint32_t kBrickBluetoothTurnaroundMicroseconds = 30000;
inline constexpr uint32_t kBrickBluetoothBytesPerSecond = 20000;
// A newly written firmware's start-up until the brick is back on USB: a few seconds.
inline constexpr uint32_t kBrickFirmwareStartMs = 2000;
void applyBrickTiming(BrickConfig* config);
// What nxt-sim starts from before its options: a brick's link timing (the library's BrickConfig
// stays instant for the bricks tests build in-process).
SimOptions programDefaults();

// False with a message when an option is unknown, lacks its value or has a bad one.
bool parseSimOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error);
std::string simUsage();

}  // namespace nxtsim
