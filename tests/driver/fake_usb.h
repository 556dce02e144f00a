// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the libusb calls of the driver: a bus of fake NXT devices whose bulk OUT
// transfers go to a telegram handler (an in-process simulated brick) and whose bulk IN
// transfers return that handler's replies, and of boot-ROM devices (03eb:6124), serial links
// whose data interface the kernel's driver holds until it is detached, whose OUT bytes go to a
// stream handler and whose IN transfers return its answer bytes. Installed for the life of the
// object. Asynchronous IN transfers complete (their callbacks run, with the bus locked) only in
// the event handling, as with libusb.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb_api.h"

namespace drivertest {

class FakeUsb {
public:
    using TelegramHandler = std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t>)>;
    using StreamHandler = std::function<std::vector<uint8_t>(std::span<const uint8_t>)>;

    struct Device {
        uint16_t vendorId = 0x0694, productId = 0x0002;
        uint8_t busNumber = 1, deviceAddress = 1;
        std::string serial;
        bool accessDenied = false;
        TelegramHandler handler;
        // A boot-ROM device: set instead of handler. Its interface 1 is held by the kernel's
        // driver while kernelDriverBound.
        StreamHandler streamHandler;
        bool kernelDriverBound = false;
        int kernelDetaches = 0, kernelAttaches = 0;
        std::deque<uint8_t> inStream;
        // Faults: vanish once this many OUT transfers have been made (0: never).
        uint32_t unplugAfterOutTransfers = 0;
        // A reply the brick is still preparing: it comes out once the fake clock reaches
        // lateReplyAtMs, ahead of the replies to telegrams sent meanwhile. The clock runs only
        // while an IN read or the event handling waits (by its timeout when nothing comes).
        std::optional<std::vector<uint8_t>> lateReply;
        uint32_t lateReplyAtMs = 0;
        uint32_t clockMs = 0;
        // Observations.
        bool unplugged = false;
        int claims = 0;  // interfaces claimed now
        int maxClaims = 0;
        uint32_t outTransfers = 0;
        std::vector<int> inRequestLengths;
        std::deque<std::vector<uint8_t>> pendingReplies;
    };

    FakeUsb();   // installs itself
    ~FakeUsb();  // restores libusb

    // Devices are added before a search; the returned pointer stays valid.
    Device& addDevice(Device device);
    // Runs f with the bus locked, to read or change a device while the driver may use it.
    void inspect(const std::function<void()>& f);
    // libusb contexts made so far, and those not yet ended.
    int contextsMade();
    int contextsAlive();

private:
    static FakeUsb* instance_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a reply queued or a device changed
    std::deque<Device> devices_;
    std::vector<libusb_transfer*> submitted_;  // IN transfers not yet completed
    std::vector<libusb_transfer*> cancelled_;  // of those, the ones cancelled
    int contextsMade_ = 0;
    int contextsEnded_ = 0;
    nxtdriver::UsbApi api_{};

    static int init(libusb_context** context);
    static void exit(libusb_context* context);
    static ssize_t getDeviceList(libusb_context*, libusb_device*** list);
    static void freeDeviceList(libusb_device** list, int);
    static libusb_device* refDevice(libusb_device* device) { return device; }
    static void unrefDevice(libusb_device*) {}
    static int getDeviceDescriptor(libusb_device* device, libusb_device_descriptor* descriptor);
    static uint8_t getBusNumber(libusb_device* device);
    static uint8_t getDeviceAddress(libusb_device* device);
    static int open(libusb_device* device, libusb_device_handle** handle);
    static void close(libusb_device_handle*) {}
    static int getStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                        int length);
    static int claimInterface(libusb_device_handle* handle, int interfaceNumber);
    static int releaseInterface(libusb_device_handle* handle, int interfaceNumber);
    static int bulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                            int length, int* transferred, unsigned int timeoutMs);
    static int streamTransfer(std::unique_lock<std::mutex>& lock, Device* fake, unsigned char endpoint,
                              unsigned char* data, int length, int* transferred);
    // The reply an IN read that waits up to waitMs gets; nullopt (the clock moved on) when none.
    static std::optional<std::vector<uint8_t>> takeReply(Device* fake, unsigned waitMs);
    static libusb_transfer* allocTransfer(int isoPackets);
    static void freeTransfer(libusb_transfer* transfer);
    static int submitTransfer(libusb_transfer* transfer);
    static int cancelTransfer(libusb_transfer* transfer);
    static int handleEventsTimeoutCompleted(libusb_context*, timeval* timeout, int* completed);
    static int kernelDriverActive(libusb_device_handle* handle, int interfaceNumber);
    static int detachKernelDriver(libusb_device_handle* handle, int interfaceNumber);
    static int attachKernelDriver(libusb_device_handle* handle, int interfaceNumber);
};

}  // namespace drivertest
