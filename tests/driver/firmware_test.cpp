// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's firmware writing against the simulated brick: BOOT and its refusals, the boot ROM
// over the simulated socket (its loaded page-writing routine run by the ARM emulator) and over
// the fake USB bus (the kernel's serial driver detached and given back), the chip ID check, and
// the flash faults: locked regions, a programming error, a page that does not read back.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "boot_rom.h"
#include "fake_usb.h"
#include "nxt_driver.h"
#include "sam7_chip.h"
#include "served_brick.h"
#include "sim_brick.h"
#include "support/firmware_image.h"
#include "test_support.h"

namespace drivertest {
namespace {

using namespace std::chrono_literals;

// Checks firmware writing through the driver's public functions, from finding a device to the
// state of its flash. One fixture serves a whole simulated brick from a temporary directory; the
// other puts a simulated boot ROM and chip behind the fake USB bus. In both, openBootRomOf
// searches for the resource name and opens the handle that the later prepare, write, read, start
// and close calls use. The tests then compare the returned status with what the brick, chip or
// fake device holds, so that a call reporting success without its effect would be noticed.
constexpr const char* kSimBootRom = "USB::SIM::0016530A757B::FIRMWARE-UPDATE";

// The last resource of a search stands on the brick in firmware-update mode; its boot ROM opened.
int32_t openBootRomOf(const std::string& resourceName, uint32_t* chipId, int32_t* status) {
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 1000, status);
    // A failed search leaves no iterator to destroy, so its status goes straight back to the
    // caller.
    if (*status != NXT_OK) return 0;
    int32_t rom = 0;
    for (;;) {
        char name[NXT_NAME_BUFFER_SIZE];
        nFANTOM100_iNXTIterator_getName(iterator, name, status);
        if (resourceName == name) {
            rom = nxtFirmware_openBootRom(iterator, chipId, status);
            break;
        }
        // Moving past the last resource sets an error status. That ends the loop, and the function
        // returns 0 with that status when no name matched.
        nFANTOM100_iNXTIterator_advance(iterator, status);
        if (*status != NXT_OK) break;
    }
    // A status of its own, so that destroying the iterator cannot hide the result of the search or
    // of the opening.
    int32_t ignored = 0;
    nFANTOM100_destroyNXTIterator(iterator, &ignored);
    return rom;
}

class FirmwareSim : public ::testing::Test {
protected:
    // With ticking true the brick starts in its boot ROM, ready for openBootRom; with false it
    // runs as an NXT and has to be booted first.
    void serve(nxtsim::BrickConfig config = {}, bool ticking = true, nxtsim::ChipFaults faults = {}) {
        brick_ = std::make_unique<nxtsim::Brick>(std::move(config));
        nxtsim::ServedBrickOptions options;
        options.server.runtimeDir = temp_.path();
        options.ticking = ticking;
        options.chip = faults;
        std::string error;
        served_ = nxtsim::ServedBrick::start(*brick_, options, &error);
        ASSERT_TRUE(served_) << error;
    }
    int32_t openBootRom() {
        int32_t status = 0;
        uint32_t chipId = 0;
        const int32_t rom = openBootRomOf(kSimBootRom, &chipId, &status);
        // Non-fatal checks, because gtest's ASSERT macros work only in functions that return void.
        // The tests therefore assert on the returned handle themselves.
        EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
        EXPECT_EQ(chipId, 0x270B0940u);
        return rom;
    }

    // The order matters: temp_ has to exist before the members that use its path. Destruction runs
    // backwards, so the driver session ends first, then the server, then the brick that the server
    // refers to.
    TempDir temp_;
    ScopedEnv simDir_{"NXT_SIM_DIR", temp_.path()};
    ScopedEnv rfcomm_{"NXT_RFCOMM_PREFIX", temp_.path() + "/no-rfcomm"};
    // No device is added to it, so the driver's USB calls meet an empty bus and not the machine's
    // own.
    FakeUsb usb_;
    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::ServedBrick> served_;
    DriverSession session_;
};

TEST_F(FirmwareSim, PagesWrittenThroughTheRoutineReadBackAndStartTheBrick) {
    serve();
    const int32_t rom = openBootRom();
    ASSERT_GT(rom, 0);
    int32_t status = 0;
    nxtFirmware_prepareFlash(rom, &status);
    ASSERT_EQ(status, NXT_OK) << nxtStatusName(status);
    // A short image: two pages and a short last page, which the flash gets padded with zeros.
    std::vector<uint8_t> image = testsupport::testFirmwareImage(2 * 256 + 100);
    for (uint32_t page = 0; page < 3; ++page) {
        // The image has 612 bytes: pages 0 and 1 take 256 each, and page 2 the remaining 100.
        const uint32_t count = page < 2 ? 256 : 100;
        nxtFirmware_writePage(rom, page, image.data() + page * 256, count, &status);
        ASSERT_EQ(status, NXT_OK) << page << " " << nxtStatusName(status);
    }
    std::vector<uint8_t> flash(3 * 256);
    nxtFirmware_readFlash(rom, 0, flash.data(), static_cast<uint32_t>(flash.size()), &status);
    ASSERT_EQ(status, NXT_OK);
    // Extends the expected bytes from 612 to 768 with 156 zeros, so the comparison also covers the
    // padding of the last page.
    image.resize(3 * 256, 0);
    EXPECT_EQ(flash, image);
    // One programming for each page: a page written twice would give a correct flash but a higher
    // count.
    EXPECT_EQ(served_->pagesProgrammed(), 3u);

    nxtFirmware_start(rom, &status);
    EXPECT_EQ(status, NXT_OK);
    // The mode changes while the server runs on its own, so the test waits for it, up to 5
    // seconds.
    ASSERT_TRUE(served_->waitForMode(nxtsim::ServedBrick::Mode::Nxt, 5s));
    EXPECT_FALSE(brick_->inBootRom());
    nxtFirmware_prepareFlash(rom, &status);
    EXPECT_EQ(status, NXT_ERR_INVALID_HANDLE) << "the boot ROM handle ends with the start";
}

TEST_F(FirmwareSim, LockedRegionsAreUnlockedBeforeWriting) {
    nxtsim::ChipFaults faults;
    faults.lockedRegions = 0x8001;  // the first and the last 16 KiB
    serve({}, true, faults);
    const int32_t rom = openBootRom();
    ASSERT_GT(rom, 0);
    int32_t status = 0;
    nxtFirmware_prepareFlash(rom, &status);
    ASSERT_EQ(status, NXT_OK) << nxtStatusName(status);
    const std::vector<uint8_t> page = testsupport::patternBytes(256);
    // A locked region of 16 KiB holds 64 pages of 256 bytes. Page 0 lies in region 0 and page 1023
    // in region 15 (1023 / 64), the two whose bits are set in 0x8001.
    for (uint32_t number : {0u, 1023u}) {
        nxtFirmware_writePage(rom, number, page.data(), 256, &status);
        EXPECT_EQ(status, NXT_OK) << number << " " << nxtStatusName(status);
    }
}

TEST_F(FirmwareSim, AProgrammingErrorIsToldForItsPage) {
    nxtsim::ChipFaults faults;
    faults.programmingErrorPage = 5;
    serve({}, true, faults);
    const int32_t rom = openBootRom();
    ASSERT_GT(rom, 0);
    int32_t status = 0;
    nxtFirmware_prepareFlash(rom, &status);
    const std::vector<uint8_t> page = testsupport::patternBytes(256);
    // The page before the faulty one has to succeed, which shows that the error belongs to page 5
    // and not to writing as such.
    nxtFirmware_writePage(rom, 4, page.data(), 256, &status);
    EXPECT_EQ(status, NXT_OK);
    nxtFirmware_writePage(rom, 5, page.data(), 256, &status);
    EXPECT_EQ(status, NXT_ERR_FLASH_PROGRAMMING) << nxtStatusName(status);
    // The ROM still answers: the page can be tried again, or the next one written.
    nxtFirmware_writePage(rom, 6, page.data(), 256, &status);
    // The status still held the programming error when the call was made, so this also shows that
    // a call sets it anew.
    EXPECT_EQ(status, NXT_OK);
}

TEST_F(FirmwareSim, StartingAnErasedFlashLeavesTheBrickTicking) {
    serve();
    const int32_t rom = openBootRom();
    ASSERT_GT(rom, 0);
    int32_t status = 0;
    // No page was written, so there is no firmware to run. The start still reports success: its
    // status does not tell whether a firmware came up.
    nxtFirmware_start(rom, &status);
    EXPECT_EQ(status, NXT_OK);
    // The wait is expected to run out, so its whole length adds to the test's time; hence much
    // less than the 5 seconds used where the mode should change.
    EXPECT_FALSE(served_->waitForMode(nxtsim::ServedBrick::Mode::Nxt, 300ms));
    EXPECT_TRUE(brick_->inBootRom());
}

// BOOT over USB: the reply comes, then the NXT's socket goes and the boot ROM's appears, its
// flash erased.
TEST_F(FirmwareSim, BootSendsAUsbBrickIntoItsBootRom) {
    // Not ticking: the brick has to be reached as an NXT before it can be told to boot.
    serve({}, false);
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 1000, &status);
    const int32_t nxt = nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    // The NXT handle does not depend on the iterator, which can go before the handle is used.
    nFANTOM100_destroyNXTIterator(iterator, &status);
    ASSERT_GT(nxt, 0);
    nxtFirmware_boot(nxt, &status);
    EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
    ASSERT_TRUE(served_->waitForMode(nxtsim::ServedBrick::Mode::BootRom, 5s));
    uint8_t major = 0, minor = 0;
    // The handle from before the boot must report the lost link and not reach the boot ROM that
    // took the brick's place.
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, &major, &minor, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
    // A new search has to find the brick under its firmware-update name.
    EXPECT_GT(openBootRom(), 0);
    const std::vector<uint8_t> flash = served_->flash();
    // The flash counts as erased only if every byte is 0xFF, so the number of such bytes must
    // equal its size.
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF), static_cast<long>(flash.size()));
}

// One refusal: how the brick is attached, whether a program runs on it, and the status that the
// boot call must then give. The name labels the case in the test's output.
struct BootRefusal {
    const char* name;
    nxtsim::Attachment attachment;
    bool programRunning;
    int32_t status;
};

// A failing case prints its name, not its bytes.
void PrintTo(const BootRefusal& c, std::ostream* os) { *os << c.name; }

// Inherits the serving and the members of FirmwareSim; gtest builds a new fixture for each case,
// so no brick is carried over.
class BootRefused : public FirmwareSim, public ::testing::WithParamInterface<BootRefusal> {};

TEST_P(BootRefused, NothingIsSentAndTheBrickKeepsRunning) {
    nxtsim::BrickConfig config;
    config.attachment = GetParam().attachment;
    serve(config, false);
    if (GetParam().programRunning) {
        std::vector<uint8_t> program = testsupport::programBytes(100);
        ASSERT_TRUE(brick_->addFile("prog.rxe", program));
        // The start telegram: two command bytes, then the file name in a field of 20 bytes.
        std::vector<uint8_t> start = {0x00, 0x00, 'p', 'r', 'o', 'g', '.', 'r', 'x', 'e'};
        // Fills the name field with zeros: 2 command bytes, 8 characters and 12 zeros make 22.
        start.resize(22);
        // Sent straight to the brick, so the driver has no part in starting the program. The last
        // byte of the reply is the status, 0 for success.
        ASSERT_EQ(brick_->handleTelegram(start), hex("02 00 00"));
    }
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 1000, &status);
    const int32_t nxt = nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    nFANTOM100_destroyNXTIterator(iterator, &status);
    ASSERT_GT(nxt, 0);
    nxtFirmware_boot(nxt, &status);
    EXPECT_EQ(status, GetParam().status) << nxtStatusName(status);
    EXPECT_FALSE(brick_->inBootRom());
    uint8_t major = 0, minor = 0;
    // The same handle must still answer, which shows that the refusal neither rebooted the brick
    // nor closed the connection.
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, &major, &minor, &status);
    EXPECT_EQ(status, NXT_OK) << "the connection stays";
}

// The last argument makes the test names; gtest accepts only letters, digits and underscores in
// them, so the case names have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, BootRefused,
                         ::testing::Values(BootRefusal{"OverACom", nxtsim::Attachment::Serial, false,
                                                       NXT_ERR_BOOT_NOT_OVER_USB},
                                           BootRefusal{"WhileAProgramRuns", nxtsim::Attachment::Usb, true,
                                                       NXT_ERR_PROGRAM_RUNNING}),
                         [](const auto& info) { return std::string(info.param.name); });

// The boot ROM on the USB bus: a CDC-ACM device whose data interface the kernel's driver holds.
class FirmwareUsb : public ::testing::Test {
protected:
    FakeUsb::Device& addBootRomDevice() {
        FakeUsb::Device device;
        device.vendorId = 0x03EB;
        device.productId = 0x6124;
        device.busNumber = 2;
        device.deviceAddress = 7;
        // Bound from the start, so the driver cannot claim the interface without detaching the
        // kernel's driver.
        device.kernelDriverBound = true;
        // The handler uses rom_ through this, so the device may be used only while the fixture
        // lives. The bus is unlocked during the call.
        device.streamHandler = [this](std::span<const uint8_t> bytes) { return rom_.take(bytes); };
        return usb_.addDevice(std::move(device));
    }

    // chip_ comes before rom_, which is built on it. session_ comes last and so ends first, while
    // the bus and the ROM behind its handler still exist.
    TempDir temp_;
    ScopedEnv simDir_{"NXT_SIM_DIR", temp_.path()};
    ScopedEnv rfcomm_{"NXT_RFCOMM_PREFIX", temp_.path() + "/no-rfcomm"};
    FakeUsb usb_;
    nxtsim::Sam7Chip chip_;
    nxtsim::BootRom rom_{chip_};
    DriverSession session_;
};

TEST_F(FirmwareUsb, TheKernelDriverIsDetachedWhileWritingAndGivenBack) {
    FakeUsb::Device& device = addBootRomDevice();
    int32_t status = 0;
    uint32_t chipId = 0;
    const int32_t rom = openBootRomOf("USB0::0X03EB::0X6124::FIRMWARE-UPDATE", &chipId, &status);
    ASSERT_GT(rom, 0) << nxtStatusName(status);
    // Looks at the device between opening and closing, when the driver must hold the claim in
    // place of the kernel's driver.
    usb_.inspect([&] {
        EXPECT_FALSE(device.kernelDriverBound);
        EXPECT_EQ(device.claims, 1);
    });
    nxtFirmware_prepareFlash(rom, &status);
    const std::vector<uint8_t> page = testsupport::patternBytes(256);
    nxtFirmware_writePage(rom, 17, page.data(), 256, &status);
    ASSERT_EQ(status, NXT_OK) << nxtStatusName(status);
    // Reads the chip's flash directly, not through the driver: page 17 starts at byte 4352.
    EXPECT_TRUE(std::equal(page.begin(), page.end(), chip_.flash().begin() + 17 * 256));
    nxtFirmware_closeBootRom(rom, &status);
    // The fake refuses to attach while a claim is held, so one attach also proves that the
    // interface was released first. One detach means that it was not repeated for each step of the
    // writing.
    usb_.inspect([&] {
        EXPECT_TRUE(device.kernelDriverBound);
        EXPECT_EQ(device.claims, 0);
        EXPECT_EQ(device.kernelDetaches, 1);
        EXPECT_EQ(device.kernelAttaches, 1);
    });
}

// Another board with the same processor family answers the same commands, with its own chip ID.
TEST_F(FirmwareUsb, ADeviceWithAnotherChipIsNoNxt) {
    FakeUsb::Device& device = addBootRomDevice();
    // Replaced with the bus locked, since bulk transfers copy the handler under the same lock.
    usb_.inspect([&] {
        device.streamHandler = [](std::span<const uint8_t> bytes) {
            const std::string command(bytes.begin(), bytes.end());
            if (command == "N#") return std::vector<uint8_t>{'\n', '\r'};
            // The four bytes are a little-endian word: 40 09 0A 27 reads as 0x270A0940, where the
            // simulated NXT gives 0x270B0940.
            if (command == "wFFFFF240,4#") return std::vector<uint8_t>{0x40, 0x09, 0x0A, 0x27};  // a SAM7S128
            // Any other command adds no bytes, so a read after it times out unless earlier bytes
            // are left.
            return std::vector<uint8_t>{};
        };
    });
    int32_t status = 0;
    uint32_t chipId = 0;
    EXPECT_EQ(openBootRomOf("USB0::0X03EB::0X6124::FIRMWARE-UPDATE", &chipId, &status), 0);
    EXPECT_EQ(status, NXT_ERR_NOT_AN_NXT) << nxtStatusName(status);
    // The ID comes back although no handle does, so a caller can tell which chip was found.
    EXPECT_EQ(chipId, 0x270A0940u);
    // The refusal comes after the device was opened, so this path too has to release the interface
    // and attach the kernel's driver again.
    usb_.inspect([&] { EXPECT_TRUE(device.kernelDriverBound) << "given back"; });
}

}  // namespace
}  // namespace drivertest
