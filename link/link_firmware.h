// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a firmware image to a brick: the image check made before anything is sent, and the one
// operation that takes a connected brick (sent into firmware-update mode by BOOT) or a brick that
// ticks already, writes and reads back every page of the image through its boot ROM, starts the
// new firmware and waits for the brick to come back over USB, telling its progress on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link_failure.h"
#include "link_types.h"

inline constexpr size_t kFirmwareImageMaxBytes = 262144;  // the brick's whole flash
inline constexpr uint32_t kFirmwarePageBytes = 256;
inline constexpr uint32_t kFirmwareFlashPages = 1024;

enum class FirmwareImageCheck {
    Fits,
    Unreadable,    // the PC file cannot be read
    Empty,         // no bytes at all
    TooLarge,      // more than the brick's 262144 bytes of flash
    NoArmVectors,  // it does not start with the ARM exception vectors a firmware starts with
};
// A firmware image starts with eight ARM exception vectors: the reset vector a branch (0xEAxxxxxx)
// or a load into the program counter (0xE59FFxxx), each of the seven others one of those or the
// no-op 0xE1A00000, which images that set their vectors up in RAM put there (Debian's
// nxt_firmware.bin does).
FirmwareImageCheck checkFirmwareImage(std::span<const uint8_t> image);
// Reads the PC file (UTF-8 path) and checks it; the file is not read past the largest size.
FirmwareImageCheck readFirmwareImage(const std::string& pcPath, std::vector<uint8_t>* image);

// The steps of a firmware write, in order.
enum class FirmwareStep {
    Boot,           // BOOT to the connected brick
    FindBootRom,    // waiting for the brick in firmware-update mode to show up on USB
    OpenBootRom,    // its boot ROM opened and its chip checked
    PrepareFlash,   // clock, flash timing, locks, the page-writing routine loaded
    WritePages,     // each page written and read back
    StartFirmware,  // the new firmware started
    WaitForBrick,   // waiting for the brick to come back as an NXT
    Done,
};

enum class FirmwareFailure {
    None,
    NotAFirmware,      // the image failed checkFirmwareImage: nothing was sent
    BootNotOverUsb,    // the connected brick is not attached by USB
    ProgramRunning,    // a program runs on the connected brick
    NoTickingBrick,    // no brick in firmware-update mode was found
    NotAnNxt,          // the device's processor is not an NXT's (another board with the same boot ROM)
    FlashLocked,       // a lock region would not unlock, or a page's region stayed locked
    FlashProgramming,  // the flash controller reported a programming error
    FlashVerify,       // a page read back unlike what was written
    LinkLost,          // the link broke or stopped answering
    BrickNotBack,      // the firmware was written and started, but no brick came back on USB
    Other,
};

struct FirmwareOutcome {
    FirmwareStep step = FirmwareStep::Done;  // where it stopped; Done when the brick is back
    FirmwareFailure failure = FirmwareFailure::None;
    FailureReason reason;  // the cause in the link's common terms, with the driver status
    uint32_t pagesWritten = 0;
    uint32_t pagesTotal = 0;  // the image's pages: 1024 for a whole firmware
    uint32_t chipId = 0;      // as the boot ROM read it, 0 before
    uint64_t bootRomTransfers = 0;
    BrickHandle brick = 0;  // the brick back as an NXT, connected (caller owns it)
    bool succeeded() const { return failure == FirmwareFailure::None; }
};

// Told at each step and after each page: the step, the pages written and read back so far, and
// the image's pages.
using FirmwareProgress = std::function<void(FirmwareStep step, uint32_t pagesDone, uint32_t pagesTotal)>;

struct FirmwareWriteOptions {
    int32_t bootRomWaitMs = 15000;  // for the ticking brick to appear after BOOT
    int32_t brickWaitMs = 30000;    // for the brick to come back after the start
    // The resource name of the ticking brick to write; empty: the first one listed.
    std::string bootRomResource;
};

// brick > 0: a connected brick, sent BOOT first (over USB only, not while a program runs; the
// handle is gone afterwards); 0: the first brick listed in firmware-update mode. The image is
// checked before anything is sent. A write that stops after BOOT leaves the brick ticking: it can
// be written again with brick 0.
FirmwareOutcome writeFirmware(BrickHandle brick, std::span<const uint8_t> image,
                              const FirmwareProgress& progress, const FirmwareWriteOptions& options = {});

// Whether a search lists a brick in firmware-update mode now.
bool tickingBrickListed();
