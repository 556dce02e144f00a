// SPDX-License-Identifier: GPL-3.0-or-later
// Runs code the PC loaded into the simulated brick's RAM, on an ARM emulator (Unicorn 2), against
// the simulated chip: RAM is shared with the chip, the flash area and the peripherals answer
// through the chip's own read and write rules.
#pragma once

#include <cstdint>

#include "sam7_chip.h"

namespace nxtsim {

enum class ArmRunResult {
    Returned,  // the code returned to its caller (bx lr)
    Faulted,   // it touched memory the chip does not have, or ran an undefined instruction
    RanAway,   // it did not return within the instruction budget
};

// Calls the ARM-mode code at address as the boot ROM's G command does: the link register points
// back into the ROM and the stack is the ROM's, below the top of RAM.
ArmRunResult runArmCode(Sam7Chip& chip, uint32_t address, uint64_t maxInstructions = 10'000'000);

}  // namespace nxtsim
