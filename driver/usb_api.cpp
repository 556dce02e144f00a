// SPDX-License-Identifier: GPL-3.0-or-later
// The default table of libusb calls, and the switch to a stand-in.
#include "usb_api.h"

#include <atomic>

namespace nxtdriver {
namespace {

// Holds the process-wide pointer through which usbApi() hands out the current call table. Entries
// are matched to UsbApi's members by position alone, so swapping two of the same type, such as
// claim and release, would still compile.
const UsbApi kLibusb = {
    libusb_init,
    libusb_exit,
    libusb_get_device_list,
    libusb_free_device_list,
    libusb_ref_device,
    libusb_unref_device,
    libusb_get_device_descriptor,
    libusb_get_bus_number,
    libusb_get_device_address,
    libusb_open,
    libusb_close,
    libusb_get_string_descriptor_ascii,
    libusb_claim_interface,
    libusb_release_interface,
    libusb_bulk_transfer,
    libusb_kernel_driver_active,
    libusb_detach_kernel_driver,
    libusb_attach_kernel_driver,
    libusb_alloc_transfer,
    libusb_free_transfer,
    libusb_submit_transfer,
    libusb_cancel_transfer,
    libusb_handle_events_timeout_completed,
};

std::atomic<const UsbApi*> g_usbApi{&kLibusb};

}  // namespace

// The acquire pairs with the release in setUsbApi, so a newly installed table's contents are
// visible here.
const UsbApi& usbApi() { return *g_usbApi.load(std::memory_order_acquire); }

// Null becomes &kLibusb, so usbApi() can dereference without a check.
void setUsbApi(const UsbApi* api) { g_usbApi.store(api ? api : &kLibusb, std::memory_order_release); }

}  // namespace nxtdriver
