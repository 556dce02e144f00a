// SPDX-License-Identifier: GPL-3.0-or-later
// Why a link operation failed, in the few causes a user can be told about and act on: one small
// value that the whole-file operations and the connection steps hand back beside their results,
// so that every caller names the same cause without asking the brick again.
#pragma once

#include <cstdint>

#include "link_types.h"

enum class FailureCause {
    None,         // it did not fail
    NameTooLong,  // a brick file name of more than 19 bytes
    NameNotHeld,  // a character the brick cannot hold in a name (a zero byte, '*', no Windows-1252 form)
    NoRoom,       // the brick's flash or its file table is full, or the file is larger than a brick holds
    // A program (.rxe, .rtm, .sys) needs one unbroken run of flash, and the free flash is enough
    // in all but lies scattered between other files.
    NoUnbrokenRoom,
    FileBusy,          // the brick file is in use (a running program, every handle taken)
    NoSuchFile,        // no brick file of that name
    NoBrick,           // no brick is connected, or none was found
    LinkLost,          // the brick stopped answering, or the connection broke
    PcFileUnreadable,  // the PC file cannot be read whole
    PcFileUnwritable,  // the PC file cannot be written (folder, rights, disk, or a name the PC cannot take)
    BrickRefused,      // the brick answered with a status of its own that is none of the above
    Other,             // a driver failure that is none of the above
};

struct FailureReason {
    FailureCause cause = FailureCause::None;
    // The driver status the cause was read from; 0 when it lies on the PC side or in the link's own
    // checks. For BrickRefused it stands for the brick's status byte (see brickStatusByte).
    LinkStatus status = 0;

    bool failed() const { return cause != FailureCause::None; }
    // The status byte the brick sent (0x81 ... 0xFF), or 0 when `status` is no brick status.
    uint8_t brickStatusByte() const;
    bool operator==(const FailureReason&) const = default;
};

// The cause a negative LinkStatus stands for; 0 and positive values stand for no failure.
FailureReason failureReasonOf(LinkStatus status);
// A cause found by the link's own checks or on the PC side, with no driver status behind it.
inline FailureReason failureReasonOf(FailureCause cause) { return {cause, 0}; }
