// SPDX-License-Identifier: GPL-3.0-or-later
// The plain value types of the Brick link. Every handle is the driver's own signed 32-bit handle,
// valid when greater than 0; every failed operation gives a negative LinkStatus.
//
// Results. The window, quarvel-cli and the tests rely on these forms, each marked where it is
// declared, and they stay as they are:
//   - a value (handle, size, count, free flash): the value, or clampStatus(status);
//   - an action on one driver object (open, close, remove, destroy): 1, or clampStatus(status);
//   - a direct command: the reply's value (its status byte for one that only acts), or a negative
//     LinkStatus; the brick's status byte is never a failure;
//   - advancing a search: the search itself, or 0 after the last match; ending one: the driver's
//     status unchanged, a warning staying positive;
//   - a text query: the text, or the decimal text of clampStatus(status);
//   - downloadFile and uploadFile: 1 or 0; connectBrick: the handle, 0, or -1 for a wrong kind.
// Everything else follows the same forms: an action gives 1 or a negative LinkStatus, a value the
// value or a negative LinkStatus, and a record's `status` (or a step's failure) is 0 for success,
// else a negative LinkStatus (or, for a direct command, the brick's status byte).
#pragma once

#include <cstddef>
#include <cstdint>

using BrickHandle = int32_t;         // an opened brick, 0 for none
using LinkStatus = int32_t;          // negative: a driver error code, or -1 for a warning/mismatch
using PortSelector = int32_t;        // -1 Bluetooth, 0 USB, 1..8 COM1..COM8 (-2: empty name)
using BrickFileHandle = int32_t;     // a driver file object
using FileSearchHandle = int32_t;    // a driver file iterator
using ModuleSearchHandle = int32_t;  // a driver module iterator
using ModuleHandle = int32_t;        // a driver module object

// The longest brick file name, in bytes: its telegram field holds 20 with the terminating zero.
constexpr size_t kBrickFileNameMaxBytes = 19;
// The longest brick name, in bytes: its field holds 16 with the terminating zero.
constexpr size_t kBrickNameMaxBytes = 15;
