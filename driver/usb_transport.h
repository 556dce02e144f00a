// SPDX-License-Identifier: GPL-3.0-or-later
// USB bricks through the libusb call table: finding them, and the USB transport, which sends each
// telegram as one bulk OUT transfer and reads each reply as one bulk IN transfer of 64 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport.h"
#include "usb_api.h"

namespace nxtdriver {

inline constexpr uint16_t kLegoVendorId = 0x0694;
inline constexpr uint16_t kNxtProductId = 0x0002;
// A brick in firmware-update mode shows itself as the processor's boot loader (SAM-BA).
inline constexpr uint16_t kAtmelVendorId = 0x03EB;
inline constexpr uint16_t kSambaProductId = 0x6124;

// A libusb context. The driver makes one when it first searches and keeps it until it stops
// (each context holds file descriptors of its own); searches and USB connections share it, and
// it ends with its last user, so a connection outlives a search that found it.
class UsbContext {
public:
    // nullptr when libusb cannot start (no USB on this machine).
    static std::shared_ptr<UsbContext> open();
    ~UsbContext();
    libusb_context* get() const { return context_; }

    UsbContext(const UsbContext&) = delete;
    UsbContext& operator=(const UsbContext&) = delete;

private:
    UsbContext(const UsbApi* api, libusb_context* context) : api_(api), context_(context) {}
    const UsbApi* api_;  // the table that made the context must also end it
    libusb_context* context_;
};

struct UsbBrick {
    uint8_t busNumber = 0;
    uint8_t deviceAddress = 0;
    std::string serial;         // twelve hex digits of the brick's Bluetooth address
    bool accessDenied = false;  // present, but this user may not open it
};

// The NXT bricks on the bus, in libusb's order. A brick this user may not open is listed with
// accessDenied and the serial "UNKNOWN".
std::vector<UsbBrick> findUsbBricks(const UsbContext& context);

struct UsbDeviceAddress {
    uint8_t busNumber = 0;
    uint8_t deviceAddress = 0;
};
// The devices on the bus in firmware-update mode (USB 03eb:6124).
std::vector<UsbDeviceAddress> findFirmwareUpdateDevices(const UsbContext& context);

// Opens the brick at bus/address and claims its interface. nullptr with *status on failure
// (NXT_ERR_ACCESS_DENIED for a brick without rights, NXT_ERR_OPEN_FAILED for a vanished one).
std::unique_ptr<Transport> openUsbTransport(std::shared_ptr<UsbContext> context, uint8_t busNumber,
                                            uint8_t deviceAddress, int replyTimeoutMs, int32_t* status);

// The one mapping of libusb error codes to driver statuses.
int32_t statusFromLibusb(int libusbError);

}  // namespace nxtdriver
