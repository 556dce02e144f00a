// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's boot ROM (SAM-BA) as a brick in firmware-update mode runs it: it reads ASCII
// commands ending in '#' from its USB serial link and answers them in binary: N# (the switch to
// binary mode a PC sends first, answered by "\n\r"), V# (a version line), W (write a word),
// w (read a word, 4 bytes little-endian), S (raw bytes into RAM), R (raw bytes out of RAM or
// flash), G (call code). The ROM's terminal mode, for a person at a serial console, is not played.
// G runs loaded code on the ARM emulator; G00100000# starts the flash, which brings the brick
// back as an NXT when the flash holds a runnable image and leaves it hung otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sam7_chip.h"

namespace nxtsim {

inline constexpr const char* kBootRomVersion = "v1.4 Nov 10 2004 15:52:12";

class BootRom {
public:
    explicit BootRom(Sam7Chip& chip) : chip_(chip) {}

    // Bytes from the PC; returns what the ROM sends back.
    std::vector<uint8_t> take(std::span<const uint8_t> bytes);
    // A new link (the cable plugged in again): nothing half received is kept.
    void reconnect();
    // G00100000# found a runnable image: the firmware runs from now on.
    bool firmwareStarted() const { return firmwareStarted_; }
    // Code that faulted or never returned, or a start of flash without a firmware: nothing
    // answers any more until the brick is reset.
    bool hung() const { return hung_; }

private:
    void command(std::vector<uint8_t>& out);
    void go(uint32_t address);

    Sam7Chip& chip_;
    std::string line_;          // the command being received, up to its '#'
    uint32_t dataAddress_ = 0;  // S: where the raw bytes still due go
    uint32_t dataBytesLeft_ = 0;
    bool firmwareStarted_ = false, hung_ = false;
};

// Whether the flash holds a firmware the chip can start: ARM vectors, and a reset handler that
// is not erased flash.
bool flashHoldsFirmware(std::span<const uint8_t> flash);

}  // namespace nxtsim
