// SPDX-License-Identifier: GPL-3.0-or-later
// The wire trace a maintainer turns on to see what passes between the driver and a brick:
// NXT_TRACE=1 writes to stderr, NXT_TRACE=<file> appends to that file (created with mode 0600).
// Each exchange gives the telegram and the reply in hex and the status name; each failed system
// call gives its errno. Pairing never passes through here, so no passkey is ever written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nxtdriver {

// Reads NXT_TRACE; called by sdk_init. Unset, empty or "0": no trace.
void startTrace();
// Closes a trace file; called by sdk_close.
void stopTrace();

// One exchange on the connection named `connectionKey`; `reply` is null when none was asked for.
void traceExchange(const std::string& connectionKey, std::span<const uint8_t> telegram,
                   const std::vector<uint8_t>* reply, int32_t status);
// A system call that failed with `err`, and the driver status it became.
void traceSystemError(int err, int32_t status);
// A libusb call that failed with `libusbError`, and the driver status it became.
void traceLibusbError(int libusbError, int32_t status);

}  // namespace nxtdriver
