// SPDX-License-Identifier: GPL-3.0-or-later
// The sorting of driver statuses into the causes a user is told about.
#include "link_failure.h"

#include "nxt_driver.h"

namespace {

// Brick statuses arrive as NXT_ERR_BRICK_STATUS_BASE minus the status byte.
constexpr int32_t kLowestBrickStatus = NXT_ERR_BRICK_STATUS_BASE - 0xFF;

}  // namespace

uint8_t FailureReason::brickStatusByte() const {
    if (status >= NXT_ERR_BRICK_STATUS_BASE || status < kLowestBrickStatus) return 0;
    return static_cast<uint8_t>(NXT_ERR_BRICK_STATUS_BASE - status);
}

FailureReason failureReasonOf(LinkStatus status) {
    const auto reason = [status](FailureCause cause) { return FailureReason{cause, status}; };
    if (status >= 0) return {};
    switch (status) {
        case NXT_ERR_NAME_TOO_LONG:
        case NXT_ERR_BRICK_ILLEGAL_FILE_NAME:  // the firmware checks nothing of a name but its length
            return reason(FailureCause::NameTooLong);
        case NXT_ERR_PATTERN_NAME:
            return reason(FailureCause::NameNotHeld);
        case NXT_ERR_BRICK_NO_SPACE:
        case NXT_ERR_BRICK_NO_MORE_FILES:
            return reason(FailureCause::NoRoom);
        case NXT_ERR_BRICK_NO_LINEAR_SPACE:
            return reason(FailureCause::NoUnbrokenRoom);
        case NXT_ERR_BRICK_FILE_IS_BUSY:
        case NXT_ERR_BRICK_NO_MORE_HANDLES:
        case NXT_ERR_BRICK_NO_WRITE_BUFFERS:
            return reason(FailureCause::FileBusy);
        case NXT_ERR_BRICK_FILE_NOT_FOUND:
            return reason(FailureCause::NoSuchFile);
        // A handle of 0 is the program's "no brick"; a brick handle let go of fails the same way.
        case NXT_ERR_INVALID_HANDLE:
        case NXT_ERR_NO_BRICK_FOUND:
        case NXT_ERR_OPEN_FAILED:
        case NXT_ERR_BT_UNREACHABLE:
        case NXT_ERR_BT_NOT_PAIRED:
        case NXT_ERR_BT_UNKNOWN_DEVICE:
            return reason(FailureCause::NoBrick);
        case NXT_ERR_TIMEOUT:
        case NXT_ERR_LINK_LOST:
        case NXT_ERR_SHORT_REPLY:
        case NXT_ERR_MALFORMED_REPLY:
        case NXT_ERR_OPCODE_MISMATCH:
        case NXT_ERR_USB:
        case NXT_ERR_IO:
            return reason(FailureCause::LinkLost);
        default:
            break;
    }
    if (status <= NXT_ERR_BRICK_STATUS_BASE - 1 && status >= kLowestBrickStatus) {
        return reason(FailureCause::BrickRefused);
    }
    return reason(FailureCause::Other);
}
