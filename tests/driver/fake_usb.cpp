// SPDX-License-Identifier: GPL-3.0-or-later
// The fake libusb bus: device list, descriptors, interface claims and bulk transfers.
#include "fake_usb.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace drivertest {

// Stands in for libusb by handing the driver a table of static functions that answer from an
// in-memory list of devices. Those functions find their object through instance_, so the object
// must outlive the driver's use of the table. A libusb device and its handle are both the address
// of a Device in devices_. mutex_ guards the mutable state: it is released while a telegram or
// stream handler runs, but held while a transfer callback runs. Synchronous reads take replies
// that earlier OUT transfers queued, while submitted transfers wait in submitted_ until the event
// handling completes them.
FakeUsb* FakeUsb::instance_ = nullptr;

namespace {

// Both overloads undo the casts made in getDeviceList and open. As a handle is the device's own
// address, opening a device twice gives the same handle and one shared claim count.
FakeUsb::Device* asDevice(libusb_device* device) { return reinterpret_cast<FakeUsb::Device*>(device); }
FakeUsb::Device* asDevice(libusb_device_handle* handle) { return reinterpret_cast<FakeUsb::Device*>(handle); }

}  // namespace

FakeUsb::FakeUsb() {
    // The entries go by position. Functions of the same signature, such as getBusNumber and
    // getDeviceAddress, would still compile if swapped, so the order has to follow UsbApi.
    api_ = nxtdriver::UsbApi{init,
                             exit,
                             getDeviceList,
                             freeDeviceList,
                             refDevice,
                             unrefDevice,
                             getDeviceDescriptor,
                             getBusNumber,
                             getDeviceAddress,
                             open,
                             close,
                             getStringDescriptorAscii,
                             claimInterface,
                             releaseInterface,
                             bulkTransfer,
                             kernelDriverActive,
                             detachKernelDriver,
                             attachKernelDriver,
                             allocTransfer,
                             freeTransfer,
                             submitTransfer,
                             cancelTransfer,
                             handleEventsTimeoutCompleted};
    // Set before the table is installed, because the static functions use instance_ without
    // checking it for null.
    instance_ = this;
    nxtdriver::setUsbApi(&api_);
}

FakeUsb::~FakeUsb() {
    // The table is withdrawn first, so that the driver's calls stop coming here before instance_
    // becomes null.
    nxtdriver::setUsbApi(nullptr);
    instance_ = nullptr;
}

FakeUsb::Device& FakeUsb::addDevice(Device device) {
    std::lock_guard lock(mutex_);
    // A deque keeps references to its elements valid when more are added at the end. The returned
    // reference and the pointers given out as libusb devices rely on that; a vector could move the
    // devices.
    devices_.push_back(std::move(device));
    return devices_.back();
}

// f runs with mutex_ held and the mutex is not recursive, so f must not call addDevice, the
// context counters or a driver function that comes back to the bus. The notification lets a
// waiting handleEventsTimeoutCompleted return early after a change such as an unplug.
void FakeUsb::inspect(const std::function<void()>& f) {
    std::lock_guard lock(mutex_);
    f();
    changed_.notify_all();
}

int FakeUsb::init(libusb_context** context) {
    std::lock_guard lock(instance_->mutex_);
    // Contexts are only counted: each call hands out the same pointer, so contextsAlive is the
    // difference between calls of init and of exit.
    ++instance_->contextsMade_;
    *context = reinterpret_cast<libusb_context*>(instance_);
    return 0;
}

void FakeUsb::exit(libusb_context*) {
    std::lock_guard lock(instance_->mutex_);
    ++instance_->contextsEnded_;
}

int FakeUsb::contextsMade() {
    std::lock_guard lock(mutex_);
    return contextsMade_;
}

int FakeUsb::contextsAlive() {
    std::lock_guard lock(mutex_);
    return contextsMade_ - contextsEnded_;
}

ssize_t FakeUsb::getDeviceList(libusb_context*, libusb_device*** list) {
    std::lock_guard lock(instance_->mutex_);
    std::vector<Device*> present;
    for (Device& device : instance_->devices_) {
        if (!device.unplugged) present.push_back(&device);
    }
    // One slot more than the devices present, for the null that ends the list; the returned count
    // leaves it out. freeDeviceList deletes this array alone, as the devices belong to devices_.
    auto* array = new libusb_device*[present.size() + 1];
    for (size_t i = 0; i < present.size(); ++i) array[i] = reinterpret_cast<libusb_device*>(present[i]);
    array[present.size()] = nullptr;
    *list = array;
    return static_cast<ssize_t>(present.size());
}

void FakeUsb::freeDeviceList(libusb_device** list, int) { delete[] list; }

int FakeUsb::getDeviceDescriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
    std::lock_guard lock(instance_->mutex_);
    std::memset(descriptor, 0, sizeof(*descriptor));
    descriptor->idVendor = asDevice(device)->vendorId;
    descriptor->idProduct = asDevice(device)->productId;
    // A nonzero index tells the driver that there is a serial number string;
    // getStringDescriptorAscii answers for this index only.
    descriptor->iSerialNumber = 1;
    return 0;
}

uint8_t FakeUsb::getBusNumber(libusb_device* device) { return asDevice(device)->busNumber; }
uint8_t FakeUsb::getDeviceAddress(libusb_device* device) { return asDevice(device)->deviceAddress; }

int FakeUsb::open(libusb_device* device, libusb_device_handle** handle) {
    std::lock_guard lock(instance_->mutex_);
    Device* fake = asDevice(device);
    // Checked again here because the device may have been unplugged after the list was made.
    if (fake->unplugged) return LIBUSB_ERROR_NO_DEVICE;
    if (fake->accessDenied) return LIBUSB_ERROR_ACCESS;
    *handle = reinterpret_cast<libusb_device_handle*>(fake);
    return 0;
}

int FakeUsb::getStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                      int length) {
    std::lock_guard lock(instance_->mutex_);
    if (index != 1) return LIBUSB_ERROR_INVALID_PARAM;
    const std::string& serial = asDevice(handle)->serial;
    const int count = std::min(length, static_cast<int>(serial.size()));
    std::memcpy(data, serial.data(), static_cast<size_t>(count));
    return count;
}

int FakeUsb::claimInterface(libusb_device_handle* handle, int interfaceNumber) {
    std::lock_guard lock(instance_->mutex_);
    Device* fake = asDevice(handle);
    // A stream device offers its data interface 1, a telegram device interface 0; another number
    // is not found.
    if (interfaceNumber != (fake->streamHandler ? 1 : 0)) return LIBUSB_ERROR_NOT_FOUND;
    // The driver has to detach the kernel's driver before its claim can succeed.
    if (fake->kernelDriverBound) return LIBUSB_ERROR_BUSY;
    if (fake->claims > 0) return LIBUSB_ERROR_BUSY;  // what a second claim of a device gives
    ++fake->claims;
    // Stays at its peak after a release, so a test can still see that the device was once claimed.
    fake->maxClaims = std::max(fake->maxClaims, fake->claims);
    return 0;
}

int FakeUsb::releaseInterface(libusb_device_handle* handle, int) {
    std::lock_guard lock(instance_->mutex_);
    --asDevice(handle)->claims;
    return 0;
}

int FakeUsb::bulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                          int length, int* transferred, unsigned int timeoutMs) {
    // A unique_lock, since the lock has to be let go around the handler and taken again.
    std::unique_lock lock(instance_->mutex_);
    Device* fake = asDevice(handle);
    *transferred = 0;
    if (fake->unplugged) return LIBUSB_ERROR_NO_DEVICE;
    if (fake->streamHandler) return streamTransfer(lock, fake, endpoint, data, length, transferred);
    if (endpoint == 0x01) {
        if (length > 64) return LIBUSB_ERROR_OVERFLOW;
        ++fake->outTransfers;
        // With unplugAfterOutTransfers at 2, transfers 1 and 2 go through; the third marks the
        // device unplugged and never reaches the handler.
        if (fake->unplugAfterOutTransfers != 0 && fake->outTransfers > fake->unplugAfterOutTransfers) {
            fake->unplugged = true;
            return LIBUSB_ERROR_NO_DEVICE;
        }
        // Copied while locked, because inspect may replace the device's handler during the
        // unlocked call.
        TelegramHandler handler = fake->handler;
        lock.unlock();  // the brick has a lock of its own
        std::optional<std::vector<uint8_t>> reply =
            handler(std::span<const uint8_t>(data, static_cast<size_t>(length)));
        lock.lock();
        // The reply is queued before the OUT transfer returns, so a following IN read finds it at
        // once. Without a reply nothing is queued, and that read can time out.
        if (reply) fake->pendingReplies.push_back(std::move(*reply));
        instance_->changed_.notify_all();
        *transferred = length;
        return 0;
    }
    if (endpoint == 0x82) {
        fake->inRequestLengths.push_back(length);
        const std::optional<std::vector<uint8_t>> reply = takeReply(fake, timeoutMs);
        if (!reply) return LIBUSB_ERROR_TIMEOUT;
        // takeReply has already removed the whole reply, so bytes beyond length are dropped and
        // not kept for the next read.
        const int count = std::min(length, static_cast<int>(reply->size()));
        std::memcpy(data, reply->data(), static_cast<size_t>(count));
        *transferred = count;
        return 0;
    }
    return LIBUSB_ERROR_INVALID_PARAM;
}

std::optional<std::vector<uint8_t>> FakeUsb::takeReply(Device* fake, unsigned waitMs) {
    std::optional<std::vector<uint8_t>> reply;
    // For a late reply due at 600, a clock at 100, reads of 200 ms and an empty queue: the first
    // two reads get nothing and move the clock to 300 and 500. The third reaches 700, so the reply
    // comes and the clock stops at 600. Until then, queued replies are still handed out and leave
    // the clock alone.
    if (fake->lateReply && fake->clockMs + waitMs >= fake->lateReplyAtMs) {
        // The maximum keeps the clock from going back when the due time has already passed.
        fake->clockMs = std::max(fake->clockMs, fake->lateReplyAtMs);
        reply = std::move(fake->lateReply);
        // Moving out of an optional leaves it holding a value, so without the reset the late reply
        // would come again, emptied.
        fake->lateReply.reset();
    } else if (!fake->pendingReplies.empty()) {
        reply = std::move(fake->pendingReplies.front());
        fake->pendingReplies.pop_front();
    } else {
        // A real read would wait for its timeout; the result is the same.
        fake->clockMs += waitMs;
    }
    return reply;
}

libusb_transfer* FakeUsb::allocTransfer(int isoPackets) {
    // libusb_transfer ends in a flexible array of packet descriptors, so their room is added to
    // its size.
    const size_t bytes =
        sizeof(libusb_transfer) + static_cast<size_t>(isoPackets) * sizeof(libusb_iso_packet_descriptor);
    return static_cast<libusb_transfer*>(std::calloc(1, bytes));
}

void FakeUsb::freeTransfer(libusb_transfer* transfer) { std::free(transfer); }

// Only what the USB transport submits: bulk IN transfers of an NXT.
int FakeUsb::submitTransfer(libusb_transfer* transfer) {
    std::lock_guard lock(instance_->mutex_);
    Device* fake = asDevice(transfer->dev_handle);
    if (fake->unplugged) return LIBUSB_ERROR_NO_DEVICE;
    if (transfer->endpoint != 0x82 || fake->streamHandler) return LIBUSB_ERROR_NOT_SUPPORTED;
    fake->inRequestLengths.push_back(transfer->length);
    // Only the pointer is kept: the caller must keep the transfer and its buffer alive until the
    // callback has run.
    instance_->submitted_.push_back(transfer);
    return 0;
}

int FakeUsb::cancelTransfer(libusb_transfer* transfer) {
    std::lock_guard lock(instance_->mutex_);
    // A waiting thread cannot go on before this function gives up the lock, so it will find the
    // mark that is set below.
    instance_->changed_.notify_all();
    auto& submitted = instance_->submitted_;
    if (std::find(submitted.begin(), submitted.end(), transfer) == submitted.end())
        return LIBUSB_ERROR_NOT_FOUND;
    // The transfer stays submitted; its callback comes from the event handling with the cancelled
    // status. Cancelling it twice adds it twice, which is why the completion removes every match.
    instance_->cancelled_.push_back(transfer);
    return 0;
}

// Completes every submitted transfer that can complete within the timeout (a late reply due by
// then first, as an IN read takes it). When none can, it waits for the timeout, as libusb would,
// unless something changes meanwhile.
int FakeUsb::handleEventsTimeoutCompleted(libusb_context*, timeval* timeout, int*) {
    std::unique_lock lock(instance_->mutex_);
    // Rounds up to whole milliseconds: 1500 microseconds give 2. Rounding down would turn a wait
    // below 1 ms into a mere poll.
    const auto waitMs = static_cast<unsigned>(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000);
    auto& submitted = instance_->submitted_;
    auto& cancelled = instance_->cancelled_;
    // A copy, because the loop erases from submitted_ while it goes through the transfers.
    const std::vector<libusb_transfer*> open = submitted;
    bool any = false;
    for (libusb_transfer* transfer : open) {
        Device* fake = asDevice(transfer->dev_handle);
        std::vector<uint8_t> data;
        if (std::find(cancelled.begin(), cancelled.end(), transfer) != cancelled.end()) {
            transfer->status = LIBUSB_TRANSFER_CANCELLED;
        } else if (fake->unplugged) {
            transfer->status = LIBUSB_TRANSFER_NO_DEVICE;
        } else if (std::optional<std::vector<uint8_t>> reply = takeReply(fake, waitMs)) {
            transfer->status = LIBUSB_TRANSFER_COMPLETED;
            data = std::move(*reply);
        } else {
            // The transfer stays submitted, and takeReply has already moved its device's clock on
            // by waitMs.
            continue;
        }
        // A cancelled transfer, or one of an unplugged device, has no data, so its actual length
        // becomes 0.
        const int count = std::min(transfer->length, static_cast<int>(data.size()));
        std::copy_n(data.begin(), count, transfer->buffer);
        transfer->actual_length = count;
        // Taken off both lists before the callback, which may then free the transfer, as
        // freeTransfer needs no lock. The callback must not submit or cancel, since both would
        // lock mutex_ again.
        submitted.erase(std::find(submitted.begin(), submitted.end(), transfer));
        cancelled.erase(std::remove(cancelled.begin(), cancelled.end(), transfer), cancelled.end());
        transfer->callback(transfer);
        any = true;
    }
    // A wake-up completes nothing in this call; the caller has to call again to pick up the
    // change.
    if (!any && waitMs > 0) instance_->changed_.wait_for(lock, std::chrono::milliseconds(waitMs));
    return 0;
}

// A serial device over bulk endpoints: an OUT transfer of any length, an IN transfer that takes
// what has come so far, up to its length (the device ends it with a short packet).
int FakeUsb::streamTransfer(std::unique_lock<std::mutex>& lock, Device* fake, unsigned char endpoint,
                            unsigned char* data, int length, int* transferred) {
    if (fake->claims == 0) return LIBUSB_ERROR_IO;  // the endpoints belong to the claimed interface
    if (endpoint == 0x01) {
        ++fake->outTransfers;
        if (fake->unplugAfterOutTransfers != 0 && fake->outTransfers > fake->unplugAfterOutTransfers) {
            fake->unplugged = true;
            return LIBUSB_ERROR_NO_DEVICE;
        }
        StreamHandler handler = fake->streamHandler;
        lock.unlock();
        std::vector<uint8_t> answer = handler(std::span<const uint8_t>(data, static_cast<size_t>(length)));
        lock.lock();
        // Answers join into one run of bytes without borders: answers of 2 and 4 bytes come out
        // together in one read of 64, and a shorter read leaves the rest for the next.
        fake->inStream.insert(fake->inStream.end(), answer.begin(), answer.end());
        *transferred = length;
        return 0;
    }
    if (endpoint == 0x82) {
        fake->inRequestLengths.push_back(length);
        // Bytes arrive only through OUT transfers, so an empty stream reports the timeout at once,
        // without waiting or moving the fake clock.
        if (fake->inStream.empty()) return LIBUSB_ERROR_TIMEOUT;
        const int count = std::min(length, static_cast<int>(fake->inStream.size()));
        std::copy_n(fake->inStream.begin(), count, data);
        fake->inStream.erase(fake->inStream.begin(), fake->inStream.begin() + count);
        *transferred = count;
        return 0;
    }
    return LIBUSB_ERROR_INVALID_PARAM;
}

int FakeUsb::kernelDriverActive(libusb_device_handle* handle, int interfaceNumber) {
    std::lock_guard lock(instance_->mutex_);
    return interfaceNumber == 1 && asDevice(handle)->kernelDriverBound ? 1 : 0;
}

int FakeUsb::detachKernelDriver(libusb_device_handle* handle, int interfaceNumber) {
    std::lock_guard lock(instance_->mutex_);
    Device* fake = asDevice(handle);
    // Fails when nothing is bound, so kernelDetaches counts real changes only.
    if (interfaceNumber != 1 || !fake->kernelDriverBound) return LIBUSB_ERROR_NOT_FOUND;
    fake->kernelDriverBound = false;
    ++fake->kernelDetaches;
    return 0;
}

int FakeUsb::attachKernelDriver(libusb_device_handle* handle, int interfaceNumber) {
    std::lock_guard lock(instance_->mutex_);
    Device* fake = asDevice(handle);
    if (interfaceNumber != 1 || fake->kernelDriverBound) return LIBUSB_ERROR_BUSY;
    // The claim has to be released before the kernel's driver can return, so a test that sees it
    // bound again knows the order was kept.
    if (fake->claims > 0) return LIBUSB_ERROR_BUSY;
    fake->kernelDriverBound = true;
    ++fake->kernelAttaches;
    return 0;
}

}  // namespace drivertest
