// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of quarvel-cli: 0 only on success, and one status for each kind of failure,
// so that a script can tell them apart. The man page and --help list the same numbers.
#pragma once

enum class ExitStatus : int {
    Ok = 0,
    Failed = 1,         // any failure not named below
    Usage = 2,          // unknown option or subcommand, wrong operands
    NoBrick = 3,        // no brick found, or none matching --brick
    SeveralBricks = 4,  // more than one brick matches; choose one with --brick
    ConnectFailed = 5,  // the brick was found but could not be opened
    PairingFailed = 6,  // Bluetooth pairing was refused or not confirmed
    LinkLost = 7,       // the brick stopped answering or went away during the command
    NoSuchFile = 8,     // no brick file of that name
    PcFileError = 9,    // a PC file or folder could not be read or written
    BrickFull = 10,     // not enough room on the brick
    Busy = 11,          // the file is the running program, or the brick is busy
    Refused = 12,       // the brick cannot take the name or the request
    // firmware:
    NotFirmware = 13,        // the file is no NXT firmware image; nothing was sent
    FirmwareStopped = 14,    // the write stopped; the brick ticks and can be written again
    FirmwareNotBack = 15,    // written and started, but the brick did not come back over USB
    RestoreIncomplete = 16,  // written, but not every saved file went back to the brick
};

inline int exitCode(ExitStatus status) { return static_cast<int>(status); }
