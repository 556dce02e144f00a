// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting LinkStatus values by kind.
#include "link_brick_choice.h"

#include "nxt_driver.h"

// Sorts a failed status into the few kinds a caller acts on, with one switch that makes no driver
// call and keeps no state. A code that is not listed ends as Other, and so does 0, so a caller
// tests for success before it asks.
LinkFailure classifyLinkStatus(LinkStatus status) {
    switch (status) {
        case NXT_ERR_TIMEOUT:
        case NXT_ERR_LINK_LOST:
        case NXT_ERR_IO:
        // A reply that arrived but cannot be used counts as a lost link too.
        case NXT_ERR_SHORT_REPLY:
        case NXT_ERR_MALFORMED_REPLY:
        case NXT_ERR_OPCODE_MISMATCH:
        case NXT_ERR_USB:
        case NXT_ERR_BT_UNREACHABLE:
            return LinkFailure::LinkLost;
        case NXT_ERR_BRICK_FILE_NOT_FOUND:
            return LinkFailure::FileNotFound;
        case NXT_ERR_BRICK_NO_SPACE:
        case NXT_ERR_BRICK_NO_MORE_FILES:
        case NXT_ERR_BRICK_NO_LINEAR_SPACE:
            return LinkFailure::NoRoom;
        case NXT_ERR_BRICK_FILE_IS_BUSY:
        case NXT_ERR_BRICK_NO_MORE_HANDLES:
        case NXT_ERR_BRICK_NO_WRITE_BUFFERS:
        case NXT_ERR_BRICK_BT_BUSY:  // the Bluetooth chip is still taking a new name
            return LinkFailure::Busy;
        case NXT_ERR_NAME_TOO_LONG:
        case NXT_ERR_BRICK_ILLEGAL_FILE_NAME:
        case NXT_ERR_BRICK_FILE_EXISTS:
            return LinkFailure::Refused;
        default:
            return LinkFailure::Other;
    }
}
