// SPDX-License-Identifier: GPL-3.0-or-later
// Measures a whole firmware write through the driver over the simulated USB link: the boot ROM of
// a brick in firmware-update mode on the libusb stand-in, answered by the simulated boot ROM
// (its page-writing routine run by the ARM emulator), 1024 pages written and read back, then the
// start. Prints the time and the USB transfers made (bulk OUT and IN, as the stand-in counted
// them), in all and per page.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "boot_rom.h"
#include "fake_usb.h"
#include "nxt_driver.h"
#include "sam7_chip.h"
#include "support/firmware_image.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

int main() {
    testsupport::TempDir runtimeDir;
    testsupport::ScopedEnv simDir("NXT_SIM_DIR", runtimeDir.path());
    testsupport::ScopedEnv rfcomm("NXT_RFCOMM_PREFIX", runtimeDir.path() + "/no-rfcomm");
    drivertest::FakeUsb usb;
    nxtsim::Sam7Chip chip;
    nxtsim::BootRom rom(chip);
    drivertest::FakeUsb::Device device;
    device.vendorId = 0x03EB;
    device.productId = 0x6124;
    device.kernelDriverBound = true;
    device.streamHandler = [&rom](std::span<const uint8_t> bytes) { return rom.take(bytes); };
    drivertest::FakeUsb::Device& bootRom = usb.addDevice(std::move(device));

    std::string source;
    const std::vector<uint8_t> image = testsupport::firmwareImageForTests(&source);
    sdk_init();
    const auto start = std::chrono::steady_clock::now();
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
    const int32_t handle = nxtFirmware_openBootRom(iterator, nullptr, &status);
    nFANTOM100_destroyNXTIterator(iterator, nullptr);
    if (handle <= 0) {
        std::printf("firmware write: boot ROM not opened (%s)\n", nxtStatusName(status));
        return 1;
    }
    nxtFirmware_prepareFlash(handle, &status);
    const uint32_t pages = static_cast<uint32_t>((image.size() + 255) / 256);
    for (uint32_t page = 0; page < pages && status == NXT_OK; ++page) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(256, image.size() - page * 256));
        nxtFirmware_writePage(handle, page, image.data() + page * 256, count, &status);
    }
    if (status == NXT_OK) nxtFirmware_start(handle, &status);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sdk_close();
    if (status != NXT_OK || !std::equal(image.begin(), image.end(), chip.flash().begin())) {
        std::printf("firmware write failed: %s\n", nxtStatusName(status));
        return 1;
    }
    uint32_t outTransfers = 0;
    size_t inTransfers = 0;
    usb.inspect([&] {
        outTransfers = bootRom.outTransfers;
        inTransfers = bootRom.inRequestLengths.size();
    });
    std::printf(
        "firmware write over simulated USB (%s, %zu bytes, %u pages): %.3f s, %u OUT + %zu IN = %zu USB "
        "transfers, %.2f per page, %.2f ms per page\n",
        source.c_str(), image.size(), pages, seconds, outTransfers, inTransfers, outTransfers + inTransfers,
        static_cast<double>(outTransfers + inTransfers) / pages, 1000.0 * seconds / pages);
    return 0;
}
