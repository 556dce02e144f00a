// SPDX-License-Identifier: GPL-3.0-or-later
// Finding bricks and reaching them: the resources a search lists (with their resource names),
// opening a resource's transport, and pairing with a Bluetooth brick, real or simulated.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transport.h"
#include "usb_transport.h"

namespace nxtdriver {

// UsbFirmwareUpdate, SimFirmwareUpdate: a brick in firmware-update mode, which cannot be opened as
// an NXT (a caller learns why) but whose boot ROM can (boot_rom_link.h).
enum class ResourceKind {
    Usb,
    Serial,
    Bluetooth,
    SimUsb,
    SimSerial,
    SimBluetooth,
    UsbFirmwareUpdate,
    SimFirmwareUpdate
};

struct Resource {
    ResourceKind kind = ResourceKind::Usb;
    std::string name;           // the resource name handed to callers
    std::string connectionKey;  // equal for two resources that reach the same device
    // The brick itself, the same across a replug ("usb-<serial>", "bt-<address digits>" also for
    // a serial port bound to that address, "sim-<digest of the socket path>"); the record of the
    // handles its connections left taken is kept under it, in memory and on disk. Empty: the
    // connectionKey, in memory only.
    std::string brickKey;
    uint8_t usbBusNumber = 0, usbDeviceAddress = 0;
    std::string path;       // the serial device, or the simulator's socket
    std::string btAddress;  // "00:16:53:0A:75:7B" for real Bluetooth bricks
    bool paired = false;    // a Bluetooth brick paired with this PC, as the search found it
};

struct BrickSearch {
    std::shared_ptr<UsbContext> usb;  // null without USB; kept for opening USB resources
    std::vector<Resource> resources;
};

// USB bricks (through usb, the driver's one libusb context; none when it is null), the serial
// ports that exist, real Bluetooth bricks (with the flag), simulated bricks.
BrickSearch searchForBricks(const std::shared_ptr<UsbContext>& usb, bool includeBluetooth,
                            uint32_t bluetoothTimeoutMs);

// The Bluetooth resource a name stands for ("BTH::SIM::<ADDR12>" or "BTH::<address>::<alias>"),
// or nothing for any other name.
std::optional<Resource> bluetoothResourceFromName(const std::string& resourceName);

// Opens the resource's transport. nullptr with *status on failure.
std::unique_ptr<Transport> openResourceTransport(const Resource& resource,
                                                 const std::shared_ptr<UsbContext>& usb, int32_t* status);

// Whether the resource is a brick in firmware-update mode.
bool isFirmwareUpdateResource(const Resource& resource);
// The simulated socket is looked up again at each use: the folder may have lost its trust or the
// simulator may have gone since the search. 0 when it may be connected to.
int32_t checkSimSocket(const Resource& resource);

// Pairs with a Bluetooth resource. 0 when paired, else a negative status.
int32_t pairWithResource(const Resource& resource, const std::string& passkey);

}  // namespace nxtdriver
