// SPDX-License-Identifier: GPL-3.0-or-later
// USB bricks: the search over libusb's device list and the bulk-transfer transport.
#include "usb_transport.h"

#include <algorithm>
#include <atomic>
#include <chrono>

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
// libusb completes a cancelled transfer at once; should it not, the transfer is left to libusb
// (its memory kept) rather than freed under it.
constexpr int kCancelWaitMs = 2000;

using Clock = std::chrono::steady_clock;

// The IN transfer that stays submitted between exchanges, and what its callback tells. Kept
// apart from the transport, so that a transfer libusb never gives back can keep it.
struct InTransfer {
    libusb_transfer* transfer = nullptr;
    unsigned char packet[kUsbPacketBytes] = {};
    std::atomic<bool> done{false};
    int completed = 0;       // libusb's own flag for its event loop
    bool submitted = false;  // submitted and not yet seen done
};

void LIBUSB_CALL inTransferDone(libusb_transfer* transfer) {
    auto* in = static_cast<InTransfer*>(transfer->user_data);
    in->completed = 1;
    in->done.store(true, std::memory_order_release);
}

// A finished transfer's outcome as a libusb error code, for the one mapping to driver statuses.
int libusbResult(const libusb_transfer& transfer) {
    switch (transfer.status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return LIBUSB_SUCCESS;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return LIBUSB_ERROR_TIMEOUT;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return LIBUSB_ERROR_NO_DEVICE;
        case LIBUSB_TRANSFER_STALL:
            return LIBUSB_ERROR_PIPE;
        case LIBUSB_TRANSFER_OVERFLOW:
            return LIBUSB_ERROR_OVERFLOW;
        default:
            return LIBUSB_ERROR_IO;
    }
}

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

// Replies are read by one IN transfer that is submitted again as soon as a reply has come, so that
// the endpoint is read also between exchanges: a packet the brick sends unasked (a reply sent
// twice, one to a telegram whose wait ran out) is then already off the endpoint when the next
// telegram goes, and is dropped by a look at libusb's events that does not wait. A synchronous
// read could only find it by waiting for it.
class UsbTransport final : public Transport {
public:
    UsbTransport(std::shared_ptr<UsbContext> context, libusb_device_handle* handle, int replyTimeoutMs)
        : api_(usbApi()),
          context_(std::move(context)),
          handle_(handle),
          replyTimeoutMs_(replyTimeoutMs),
          in_(std::make_unique<InTransfer>()) {
        in_->transfer = api_.allocTransfer(0);
    }
    ~UsbTransport() override {
        if (!settleIn()) {
            (void)in_.release();  // still libusb's: it may yet write into it
        } else if (in_->transfer) {
            api_.freeTransfer(in_->transfer);
        }
        api_.releaseInterface(handle_, kNxtInterface);
        api_.close(handle_);
    }

    // Starts reading the IN endpoint; after drain().
    int32_t startReading() {
        if (!in_->transfer) return NXT_ERR_USB;
        return submitIn();
    }

    int32_t send(std::span<const uint8_t> telegram) override {
        if (telegram.empty() || telegram.size() > kMaxTelegramBytes) return NXT_ERR_INVALID_ARGUMENT;
        if (int32_t status = dropUnaskedPackets(); status != NXT_OK) return status;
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
        if (!in_->submitted) {
            if (int32_t status = submitIn(); status != NXT_OK) return status;
        }
        if (!awaitIn(Clock::now() + std::chrono::milliseconds(replyTimeoutMs_))) {
            if (!settleIn()) return NXT_ERR_USB;
            // A reply that came as the wait ran out still answers this telegram.
            if (in_->transfer->status == LIBUSB_TRANSFER_CANCELLED)
                return statusFromLibusb(LIBUSB_ERROR_TIMEOUT);
        }
        if (const int result = libusbResult(*in_->transfer); result != LIBUSB_SUCCESS)
            return statusFromLibusb(result);
        const int transferred = std::clamp(in_->transfer->actual_length, 0, kUsbPacketBytes);
        reply.assign(in_->packet, in_->packet + transferred);
        // The endpoint is read on while no reply is awaited; a failure shows at the next send.
        submitIn();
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
    // Exactly one packet: the brick sends no zero-length packet after a full 64-byte reply, so a
    // larger request might never end. No timeout of its own: the waits set the bounds.
    int32_t submitIn() {
        libusb_fill_bulk_transfer(in_->transfer, handle_, kBulkInEndpoint, in_->packet, kUsbPacketBytes,
                                  inTransferDone, in_.get(), 0);
        in_->done.store(false, std::memory_order_relaxed);
        in_->completed = 0;
        const int result = api_.submitTransfer(in_->transfer);
        in_->submitted = result == 0;
        return statusFromLibusb(result);
    }

    // Handles libusb's events until the IN transfer is done or the deadline has passed; a
    // deadline already passed handles only the events pending now, without waiting.
    bool awaitIn(Clock::time_point deadline) {
        for (;;) {
            if (in_->done.load(std::memory_order_acquire)) {
                in_->submitted = false;
                return true;
            }
            const auto leftUs = std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count());
            timeval wait{static_cast<time_t>(leftUs / 1000000), static_cast<suseconds_t>(leftUs % 1000000)};
            const int result = api_.handleEventsTimeoutCompleted(context_->get(), &wait, &in_->completed);
            if (in_->done.load(std::memory_order_acquire)) continue;
            if (leftUs == 0 || (result != 0 && result != LIBUSB_ERROR_INTERRUPTED)) return false;
        }
    }

    // Ends a submitted IN transfer: cancelled, and waited for until libusb gives it back. False
    // when it did not.
    bool settleIn() {
        if (!in_->submitted) return true;
        api_.cancelTransfer(in_->transfer);  // an error means it has finished already
        return awaitIn(Clock::now() + std::chrono::milliseconds(kCancelWaitMs));
    }

    // Packets that came while no reply was awaited answer nothing that is still to be sent:
    // dropped, a bounded number of them (a brick that keeps sending fails the next reply's
    // checks instead).
    int32_t dropUnaskedPackets() {
        for (int i = 0; i < kMaxDrainedPackets && in_->submitted && awaitIn(Clock::now()); ++i) {
            if (const int result = libusbResult(*in_->transfer); result != LIBUSB_SUCCESS)
                return statusFromLibusb(result);
            if (int32_t status = submitIn(); status != NXT_OK) return status;
        }
        return NXT_OK;
    }

    const UsbApi& api_;
    std::shared_ptr<UsbContext> context_;
    libusb_device_handle* handle_;
    int replyTimeoutMs_;
    std::unique_ptr<InTransfer> in_;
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
    if (int32_t started = transport->startReading(); started != NXT_OK) {
        *status = started;
        return nullptr;
    }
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
