// SPDX-License-Identifier: GPL-3.0-or-later
// The byte link to the boot ROM of a brick in firmware-update mode: a serial stream without any
// framing, over USB (03eb:6124, interface 1, bulk OUT 0x01 and IN 0x82, borrowed from the
// kernel's cdc_acm driver and given back) or over a simulated brick's boot-ROM socket.
//
// Contract of every BootRomLink:
//   - write() sends the bytes as one USB transfer (one write on a socket) and blocks until they
//     are taken or the timeout passes.
//   - read() blocks until exactly out.size() bytes have come or the timeout passes.
//   - Both return 0 or a negative NXT_ERR_* status; after a failure the link is in an unknown
//     state and its owner drops it.
//   - The link owns its device or descriptor and gives it back in its destructor (the kernel's
//     driver attached again when the link had taken it away).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "discovery.h"
#include "usb_transport.h"

namespace nxtdriver {

inline constexpr int kBootRomTimeoutMs = 2000;

class BootRomLink {
public:
    virtual ~BootRomLink() = default;
    virtual int32_t write(std::span<const uint8_t> bytes) = 0;
    virtual int32_t read(std::span<uint8_t> out) = 0;
    // Transfers (or socket writes and reads) made so far, both ways.
    uint64_t transfers() const { return transfers_; }

protected:
    uint64_t transfers_ = 0;
};

// The boot ROM of a resource that isFirmwareUpdateResource. nullptr with *status on failure
// (NXT_ERR_ACCESS_DENIED without rights, NXT_ERR_OPEN_FAILED for a vanished device).
std::unique_ptr<BootRomLink> openBootRomLink(const Resource& resource, const std::shared_ptr<UsbContext>& usb,
                                             int32_t* status);

}  // namespace nxtdriver
