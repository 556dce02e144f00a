// The plain value types of the Brick link. Every handle is the driver's own signed 32-bit handle,
// valid when greater than 0; every failed operation gives a negative LinkStatus.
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
