// SPDX-License-Identifier: GPL-3.0-or-later
// USB bricks: the search over libusb's device list and the bulk-transfer transport.
#include "usb_transport.h"

#include <algorithm>

#include "nxt_driver.h"
#include "telegram.h"
#include "trace.h"

namespace nxtdriver {
namespace {

constexpr int kNxtInterface = 0;
constexpr unsigned char kBulkOutEndpoint = 0x01;
constexpr unsigned char kBulkInEndpoint = 0x82;
constexpr int kUsbPacketBytes = 64;
// At open, what the IN endpoint still holds is read away until nothing has come for this long:
// a reply left there by a process that ended mid-exchange would otherwise answer our first
// telegram. The brick may still be preparing such a reply (a CLOSE of a written file programs
// two flash pages, 8 ms or more, plus scheduler rounds). The endpoint holds at most two packets;
// a few more reads cover a brick still answering, and bound the drain to a little under a second.
constexpr unsigned kDrainQuietMs = 100;
constexpr int kMaxDrainedPackets = 8;

bool isNxt(const UsbApi& api, libusb_device* device) {
    libusb_device_descriptor descriptor{};
    return api.getDeviceDescriptor(device, &descriptor) == 0 && descriptor.idVendor == kLegoVendorId &&
           descriptor.idProduct == kNxtProductId;
}

std::string readSerial(const UsbApi& api, libusb_device* device, libusb_device_handle* handle) {
    libusb_device_descriptor descriptor{};
    if (api.getDeviceDescriptor(device, &descriptor) != 0 || descriptor.iSerialNumber == 0) return "";
    unsigned char text[64] = {};
    const int length = api.getStringDescriptorAscii(handle, descriptor.iSerialNumber, text,
                                                    static_cast<int>(sizeof(text) - 1));
    if (length <= 0) return "";
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

class UsbTransport final : public Transport {
public:
    UsbTransport(std::shared_ptr<UsbContext> context, libusb_device_handle* handle, int replyTimeoutMs)
        : api_(usbApi()), context_(std::move(context)), handle_(handle), replyTimeoutMs_(replyTimeoutMs) {}
    ~UsbTransport() override {
        api_.releaseInterface(handle_, kNxtInterface);
        api_.close(handle_);
    }

    int32_t send(std::span<const uint8_t> telegram) override {
        if (telegram.empty() || telegram.size() > kMaxTelegramBytes) return NXT_ERR_INVALID_ARGUMENT;
        unsigned char packet[kUsbPacketBytes];
        std::copy(telegram.begin(), telegram.end(), packet);
        int transferred = 0;
        const int result =
            api_.bulkTransfer(handle_, kBulkOutEndpoint, packet, static_cast<int>(telegram.size()),
                              &transferred, static_cast<unsigned>(replyTimeoutMs_));
        if (result != 0) return statusFromLibusb(result);
        return transferred == static_cast<int>(telegram.size()) ? NXT_OK : NXT_ERR_USB;
    }

    int32_t receive(std::vector<uint8_t>& reply) override {
        // Exactly one packet: the brick sends no zero-length packet after a full 64-byte reply,
        // so a larger request might never end.
        unsigned char packet[kUsbPacketBytes];
        int transferred = 0;
        const int result = api_.bulkTransfer(handle_, kBulkInEndpoint, packet, kUsbPacketBytes, &transferred,
                                             static_cast<unsigned>(replyTimeoutMs_));
        if (result != 0) return statusFromLibusb(result);
        transferred = std::clamp(transferred, 0, kUsbPacketBytes);
        reply.assign(packet, packet + transferred);
        return NXT_OK;
    }

    // Reads and drops whatever replies are waiting or still coming, until the endpoint stays
    // quiet.
    void drain() {
        unsigned char packet[kUsbPacketBytes];
        for (int i = 0; i < kMaxDrainedPackets; ++i) {
            int transferred = 0;
            if (api_.bulkTransfer(handle_, kBulkInEndpoint, packet, kUsbPacketBytes, &transferred,
                                  kDrainQuietMs) != 0) {
                return;
            }
        }
    }

private:
    const UsbApi& api_;
    std::shared_ptr<UsbContext> context_;
    libusb_device_handle* handle_;
    int replyTimeoutMs_;
};

}  // namespace

std::shared_ptr<UsbContext> UsbContext::open() {
    const UsbApi* api = &usbApi();
    libusb_context* context = nullptr;
    if (api->init(&context) != 0) return nullptr;
    return std::shared_ptr<UsbContext>(new UsbContext(api, context));
}

UsbContext::~UsbContext() { api_->exit(context_); }

std::vector<UsbDeviceAddress> findFirmwareUpdateDevices(const UsbContext& context) {
    const UsbApi& api = usbApi();
    std::vector<UsbDeviceAddress> found;
    libusb_device** list = nullptr;
    const ssize_t count = api.getDeviceList(context.get(), &list);
    if (count < 0) return found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (api.getDeviceDescriptor(list[i], &descriptor) == 0 && descriptor.idVendor == kAtmelVendorId &&
            descriptor.idProduct == kSambaProductId) {
            found.push_back({api.getBusNumber(list[i]), api.getDeviceAddress(list[i])});
        }
    }
    api.freeDeviceList(list, 1);
    return found;
}

std::vector<UsbBrick> findUsbBricks(const UsbContext& context) {
    const UsbApi& api = usbApi();
    std::vector<UsbBrick> bricks;
    libusb_device** list = nullptr;
    const ssize_t count = api.getDeviceList(context.get(), &list);
    if (count < 0) return bricks;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        if (!isNxt(api, device)) continue;
        UsbBrick brick;
        brick.busNumber = api.getBusNumber(device);
        brick.deviceAddress = api.getDeviceAddress(device);
        libusb_device_handle* handle = nullptr;
        const int opened = api.open(device, &handle);
        if (opened == 0) {
            brick.serial = readSerial(api, device, handle);
            api.close(handle);
        } else if (opened == LIBUSB_ERROR_ACCESS) {
            brick.accessDenied = true;
        } else {
            continue;  // gone again, or not a device we can talk to at all
        }
        if (brick.serial.empty()) brick.serial = "UNKNOWN";
        bricks.push_back(std::move(brick));
    }
    api.freeDeviceList(list, 1);
    return bricks;
}

std::unique_ptr<Transport> openUsbTransport(std::shared_ptr<UsbContext> context, uint8_t busNumber,
                                            uint8_t deviceAddress, int replyTimeoutMs, int32_t* status) {
    const UsbApi& api = usbApi();
    libusb_device** list = nullptr;
    const ssize_t count = api.getDeviceList(context->get(), &list);
    if (count < 0) {
        *status = statusFromLibusb(static_cast<int>(count));
        return nullptr;
    }
    libusb_device_handle* handle = nullptr;
    int result = LIBUSB_ERROR_NOT_FOUND;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        if (api.getBusNumber(device) != busNumber || api.getDeviceAddress(device) != deviceAddress ||
            !isNxt(api, device)) {
            continue;
        }
        result = api.open(device, &handle);
        break;
    }
    api.freeDeviceList(list, 1);
    if (result != 0) {
        *status = result == LIBUSB_ERROR_NOT_FOUND ? NXT_ERR_OPEN_FAILED : statusFromLibusb(result);
        return nullptr;
    }
    result = api.claimInterface(handle, kNxtInterface);
    if (result != 0) {
        api.close(handle);
        // Another program (or another process of ours) has claimed the interface.
        *status = result == LIBUSB_ERROR_BUSY ? NXT_ERR_DEVICE_BUSY : statusFromLibusb(result);
        return nullptr;
    }
    auto transport = std::make_unique<UsbTransport>(std::move(context), handle, replyTimeoutMs);
    transport->drain();
    return transport;
}

namespace {

int32_t libusbStatus(int libusbError) {
    switch (libusbError) {
        case LIBUSB_SUCCESS:
            return NXT_OK;
        case LIBUSB_ERROR_TIMEOUT:
            return NXT_ERR_TIMEOUT;
        case LIBUSB_ERROR_NO_DEVICE:
            return NXT_ERR_LINK_LOST;
        case LIBUSB_ERROR_ACCESS:
            return NXT_ERR_ACCESS_DENIED;
        case LIBUSB_ERROR_NOT_FOUND:
        case LIBUSB_ERROR_BUSY:
            return NXT_ERR_OPEN_FAILED;
        default:
            return NXT_ERR_USB;
    }
}

}  // namespace

int32_t statusFromLibusb(int libusbError) {
    const int32_t status = libusbStatus(libusbError);
    if (libusbError != LIBUSB_SUCCESS) traceLibusbError(libusbError, status);
    return status;
}

}  // namespace nxtdriver
