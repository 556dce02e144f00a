// SPDX-License-Identifier: GPL-3.0-or-later
// The few libusb-1.0 calls the driver makes, as one table of function pointers. The driver calls
// libusb only through usbApi(); by default the table holds libusb itself, and a test installs a
// stand-in whose devices and bulk transfers are its own (the libusb handle types stay opaque, so
// a stand-in may hand out pointers to objects of its own).
#pragma once

#include <libusb.h>
#include <sys/types.h>

namespace nxtdriver {

struct UsbApi {
    int (*init)(libusb_context** context);
    void (*exit)(libusb_context* context);
    ssize_t (*getDeviceList)(libusb_context* context, libusb_device*** list);
    void (*freeDeviceList)(libusb_device** list, int unrefDevices);
    libusb_device* (*refDevice)(libusb_device* device);
    void (*unrefDevice)(libusb_device* device);
    int (*getDeviceDescriptor)(libusb_device* device, libusb_device_descriptor* descriptor);
    uint8_t (*getBusNumber)(libusb_device* device);
    uint8_t (*getDeviceAddress)(libusb_device* device);
    int (*open)(libusb_device* device, libusb_device_handle** handle);
    void (*close)(libusb_device_handle* handle);
    int (*getStringDescriptorAscii)(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                    int length);
    int (*claimInterface)(libusb_device_handle* handle, int interfaceNumber);
    int (*releaseInterface)(libusb_device_handle* handle, int interfaceNumber);
    int (*bulkTransfer)(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                        int* transferred, unsigned int timeoutMs);
    // A brick in firmware-update mode is a serial device that the kernel's cdc_acm driver takes;
    // the driver borrows its interface and gives it back.
    int (*kernelDriverActive)(libusb_device_handle* handle, int interfaceNumber);
    int (*detachKernelDriver)(libusb_device_handle* handle, int interfaceNumber);
    int (*attachKernelDriver)(libusb_device_handle* handle, int interfaceNumber);
    // The USB transport keeps one IN transfer submitted between exchanges, so that a packet the
    // brick sends unasked is taken off the endpoint and can be dropped without a wait.
    libusb_transfer* (*allocTransfer)(int isoPackets);
    void (*freeTransfer)(libusb_transfer* transfer);
    int (*submitTransfer)(libusb_transfer* transfer);
    int (*cancelTransfer)(libusb_transfer* transfer);
    int (*handleEventsTimeoutCompleted)(libusb_context* context, timeval* timeout, int* completed);
};

// The table in use.
const UsbApi& usbApi();
// Installs a stand-in (it must outlive its use); nullptr restores libusb. Call only while no
// brick connection and no search is in progress, e.g. between sdk_close and sdk_init.
void setUsbApi(const UsbApi* api);

}  // namespace nxtdriver
