// SPDX-License-Identifier: GPL-3.0-or-later
// The boot ROM's two links. Over USB the data interface of the CDC-ACM device is claimed after the
// kernel's driver has been detached from it; a kernel without that driver, or without detaching
// (LIBUSB_ERROR_NOT_SUPPORTED), leaves the claim to decide.
#include "boot_rom_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "errno_status.h"
#include "nxt_driver.h"

namespace nxtdriver {
namespace {

constexpr int kControlInterface = 0;
constexpr int kDataInterface = 1;
// The direction sits in the top bit of a USB endpoint address: 0x01 is endpoint 1 towards the
// device, and 0x82 is endpoint 2 towards the host.
constexpr unsigned char kBulkOutEndpoint = 0x01;
constexpr unsigned char kBulkInEndpoint = 0x82;

class UsbBootRomLink final : public BootRomLink {
public:
    // Takes over an open handle whose data interface is already claimed. reattach must be true
    // only when openUsb really detached a kernel driver, since the destructor acts on it.
    UsbBootRomLink(std::shared_ptr<UsbContext> context, libusb_device_handle* handle, bool reattach)
        : api_(usbApi()), context_(std::move(context)), handle_(handle), reattach_(reattach) {}
    ~UsbBootRomLink() override {
        // The order matters: a kernel driver cannot bind to an interface that is still claimed,
        // and both attach calls need the handle open, so the close comes last.
        api_.releaseInterface(handle_, kDataInterface);
        if (reattach_) {
            // cdc_acm gave up the whole device when it lost its data interface, and it binds
            // through the control interface: both are offered back (one of them is refused).
            api_.attachKernelDriver(handle_, kDataInterface);
            api_.attachKernelDriver(handle_, kControlInterface);
        }
        api_.close(handle_);
    }

    int32_t write(std::span<const uint8_t> bytes) override {
        ++transfers_;
        int transferred = 0;
        const int result =
            api_.bulkTransfer(handle_, kBulkOutEndpoint, const_cast<unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size()), &transferred, kBootRomTimeoutMs);
        if (result != 0) return statusFromLibusb(result);
        // A short transfer without a libusb error still counts as a failure; the rest is not sent
        // in a second transfer.
        return transferred == static_cast<int>(bytes.size()) ? NXT_OK : NXT_ERR_USB;
    }

    int32_t read(std::span<uint8_t> out) override {
        size_t got = 0;
        // One bulk transfer may bring fewer bytes than asked, so the loop continues at the offset
        // reached: for 5 bytes arriving as 3 and then 2, the second transfer asks for 2 at
        // out.data() + 3. Each pass counts as a transfer and gets a fresh timeout. An empty span
        // returns at once.
        while (got < out.size()) {
            ++transfers_;
            int transferred = 0;
            const int result =
                api_.bulkTransfer(handle_, kBulkInEndpoint, out.data() + got,
                                  static_cast<int>(out.size() - got), &transferred, kBootRomTimeoutMs);
            if (result != 0) return statusFromLibusb(result);
            got += static_cast<size_t>(std::max(transferred, 0));
        }
        return NXT_OK;
    }

private:
    const UsbApi& api_;
    // Keeps the libusb context alive as long as the handle: members are destroyed after the
    // destructor body, so the handle is closed before this reference is dropped.
    std::shared_ptr<UsbContext> context_;
    libusb_device_handle* handle_;
    bool reattach_;
};

class SocketBootRomLink final : public BootRomLink {
public:
    explicit SocketBootRomLink(int fd) : fd_(fd) {}
    ~SocketBootRomLink() override { ::close(fd_); }

    int32_t write(std::span<const uint8_t> bytes) override {
        // Counted once per call, however many send() calls the loop needs, unlike the USB read,
        // which counts each transfer.
        ++transfers_;
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a socket whose peer has closed would raise SIGPIPE
            // and by default end the process; this way it comes back as an errno.
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                if (int32_t status = waitFor(POLLOUT); status != NXT_OK) return status;
            } else {
                return statusFromIoErrno(errno);
            }
        }
        return NXT_OK;
    }

    int32_t read(std::span<uint8_t> out) override {
        ++transfers_;
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::recv(fd_, out.data() + got, out.size() - got, 0);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (n == 0) {
                // The loop asks for at least one byte, so 0 can only mean that the peer closed the
                // stream before the span was full.
                return NXT_ERR_LINK_LOST;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN) {
                if (int32_t status = waitFor(POLLIN); status != NXT_OK) return status;
            } else {
                return statusFromIoErrno(errno);
            }
        }
        return NXT_OK;
    }

private:
    // Waits until the socket is ready for the given direction. NXT_OK means only "try again":
    // after an interrupted poll the caller repeats its send or recv and, on another EAGAIN, waits
    // here with a full timeout.
    int32_t waitFor(short events) {
        pollfd fd{fd_, events, 0};
        const int ready = ::poll(&fd, 1, kBootRomTimeoutMs);
        if (ready == 0) return NXT_ERR_TIMEOUT;
        if (ready < 0) return errno == EINTR ? NXT_OK : statusFromIoErrno(errno);
        // Bytes queued before a hangup can still be read, so POLLIN outweighs POLLHUP and recv()
        // reports the end later. When waiting for POLLOUT, POLLIN is not requested and so cannot
        // show up: a hangup or error ends the write.
        if ((fd.revents & (POLLERR | POLLHUP)) && !(fd.revents & POLLIN)) return NXT_ERR_LINK_LOST;
        return NXT_OK;
    }

    int fd_;
};

std::unique_ptr<BootRomLink> openUsb(const std::shared_ptr<UsbContext>& usb, const Resource& resource,
                                     int32_t* status) {
    const UsbApi& api = usbApi();
    libusb_device** list = nullptr;
    const ssize_t count = api.getDeviceList(usb->get(), &list);
    if (count < 0) {
        *status = statusFromLibusb(static_cast<int>(count));
        return nullptr;
    }
    libusb_device_handle* handle = nullptr;
    // Stays in place when no listed device matches, and becomes NXT_ERR_OPEN_FAILED below.
    int result = LIBUSB_ERROR_NOT_FOUND;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        // Bus number and address pick out the device found by the search; the vendor and product
        // check guards against another device having been given that address since.
        if (api.getBusNumber(list[i]) != resource.usbBusNumber ||
            api.getDeviceAddress(list[i]) != resource.usbDeviceAddress ||
            api.getDeviceDescriptor(list[i], &descriptor) != 0 || descriptor.idVendor != kAtmelVendorId ||
            descriptor.idProduct != kSambaProductId) {
            continue;
        }
        result = api.open(list[i], &handle);
        break;
    }
    // Drops the list's references too. An opened handle holds its own reference to its device, so
    // it stays valid.
    api.freeDeviceList(list, 1);
    if (result != 0) {
        *status = result == LIBUSB_ERROR_NOT_FOUND ? NXT_ERR_OPEN_FAILED : statusFromLibusb(result);
        return nullptr;
    }
    bool detached = false;
    // Anything but 1, including a negative error code, skips the detach and goes straight to the
    // claim.
    if (api.kernelDriverActive(handle, kDataInterface) == 1) {
        result = api.detachKernelDriver(handle, kDataInterface);
        // NOT_FOUND means that no driver was attached any more, which suits the claim just as
        // well; detached then stays false, so nothing is attached again later.
        if (result != 0 && result != LIBUSB_ERROR_NOT_FOUND) {
            api.close(handle);
            *status = statusFromLibusb(result);
            return nullptr;
        }
        detached = result == 0;
    }
    result = api.claimInterface(handle, kDataInterface);
    if (result != 0) {
        if (detached) api.attachKernelDriver(handle, kDataInterface);
        api.close(handle);
        *status = result == LIBUSB_ERROR_BUSY ? NXT_ERR_OPEN_FAILED : statusFromLibusb(result);
        return nullptr;
    }
    return std::make_unique<UsbBootRomLink>(usb, handle, detached);
}

}  // namespace

// Success shows in the returned pointer: the USB path leaves *status untouched when it succeeds.
std::unique_ptr<BootRomLink> openBootRomLink(const Resource& resource, const std::shared_ptr<UsbContext>& usb,
                                             int32_t* status) {
    if (resource.kind == ResourceKind::UsbFirmwareUpdate) {
        if (!usb) {
            *status = NXT_ERR_OPEN_FAILED;
            return nullptr;
        }
        return openUsb(usb, resource, status);
    }
    if (resource.kind != ResourceKind::SimFirmwareUpdate) {
        *status = NXT_ERR_INVALID_ARGUMENT;
        return nullptr;
    }
    // Runs before connecting, so a path outside the runtime folder or one that is no socket is
    // turned down, and a socket marked as held reports NXT_ERR_DEVICE_BUSY.
    if (int32_t check = checkSimSocket(resource); check != NXT_OK) {
        *status = check;
        return nullptr;
    }
    const int fd = connectOwnUnixSocket(resource.path, status);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketBootRomLink>(fd);
}

}  // namespace nxtdriver
