// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware-writing operations of nxt_firmware.h: BOOT on a connected brick, and the boot ROM
// handle over a FlashWriter. A boot ROM whose link failed once stays failed (NXT_ERR_LINK_LOST):
// what the ROM made of the bytes in flight is unknown, and the brick has to be opened again.
#include <cstring>
#include <mutex>
#include <string_view>

#include "driver_state.h"
#include "flash_writer.h"
#include "nxt_driver.h"

using namespace nxtdriver;

namespace {

// A telegram opens with its type byte, followed by the command byte.
constexpr uint8_t kDirectCommand = 0x00, kSystemCommand = 0x01;
constexpr uint8_t kGetCurrentProgramName = 0x11, kBoot = 0x97;
// Compared with the third byte of the reply, its status.
constexpr uint8_t kStatusNoActiveProgram = 0xEC;
constexpr std::string_view kBootPhrase = "Let's dance: SAMBA";

// The mutex lets one step at a time use the writer. The object is reached through shared pointers,
// so a step in progress keeps it alive even when its handle is removed meanwhile.
struct BootRomObject {
    std::mutex mutex;
    std::unique_ptr<FlashWriter> writer;  // null once lost or started
};

// Runs step on the boot ROM under its lock; a failing step that is a link fault loses the ROM.
template <typename Step>
void withBootRom(int32_t bootRom, StatusSlot& status, Step&& step) {
    auto rom = DriverState::instance().get<BootRomObject>(bootRom, HandleKind::BootRom, status.get());
    if (!rom) return;
    std::lock_guard lock(rom->mutex);
    // After a link fault the handle remains valid, but each later step ends here without touching
    // the device.
    if (!rom->writer) return (void)status.set(NXT_ERR_LINK_LOST);
    const int32_t result = step(*rom->writer);
    status.set(result);
    // Only these results discard the writer, and the link it owns with it. Any other failure
    // leaves it in place, so the caller may try a further step on the same handle.
    if (result == NXT_ERR_TIMEOUT || result == NXT_ERR_LINK_LOST || result == NXT_ERR_USB ||
        result == NXT_ERR_IO || result == NXT_ERR_MALFORMED_REPLY)
        rom->writer.reset();
}

}  // namespace

extern "C" {

// Asks whether a program is running before sending BOOT, and closes the connection only once the
// brick has confirmed. A refusal at any earlier check leaves the connection open.
void nxtFirmware_boot(int32_t nxt, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    // Holding a shared pointer keeps this connection alive to the end of the call, even if another
    // thread destroys or reconnects the brick.
    const std::shared_ptr<BrickConnection> held = brick->connection();
    BrickConnection& connection = *held;
    if (connection.linkKind() != LinkKind::Usb) return (void)status.set(NXT_ERR_BOOT_NOT_OVER_USB);
    std::vector<uint8_t> reply;
    if (status.set(connection.exchange(std::vector<uint8_t>{kDirectCommand, kGetCurrentProgramName},
                                       &reply)) != NXT_OK)
        return;
    if (reply.size() < 3) return (void)status.set(NXT_ERR_SHORT_REPLY);
    // Any status other than "no active program" stops the boot, success included, since success
    // means that a program name was returned.
    if (reply[2] != kStatusNoActiveProgram) return (void)status.set(NXT_ERR_PROGRAM_RUNNING);
    // 2 head bytes + 18 for the phrase + 1 = 21 bytes. The view's size leaves out the terminator,
    // so the last byte keeps the zero from this fill.
    std::vector<uint8_t> boot(2 + kBootPhrase.size() + 1, 0);  // the phrase and its terminating zero
    boot[0] = kSystemCommand;
    boot[1] = kBoot;
    std::memcpy(boot.data() + 2, kBootPhrase.data(), kBootPhrase.size());
    if (status.set(connection.exchange(boot, &reply)) != NXT_OK) return;
    if (status.set(syscmd::checkSystemReply(reply, kBoot)) != NXT_OK) return;
    // The answer text follows a 3-byte head, so "Yes" takes bytes 3 to 5 and the reply needs at
    // least 6.
    if (reply.size() < 6 || std::memcmp(reply.data() + 3, "Yes", 3) != 0)
        return (void)status.set(NXT_ERR_MALFORMED_REPLY);
    // The brick restarts in its boot ROM: the device this connection used is gone.
    connection.close();
}

int32_t nxtFirmware_openBootRom(int32_t nxtIterator, uint32_t* chipId, int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (chipId) *chipId = 0;
    DriverState& state = DriverState::instance();
    auto iterator = state.get<NxtIteratorObject>(nxtIterator, HandleKind::NxtIterator, status.get());
    if (!iterator) return 0;
    Resource resource;
    std::shared_ptr<UsbContext> usb;
    {
        // Locked only for the copy; opening the link and talking to the chip below happen without
        // holding up the iterator's other users.
        std::lock_guard lock(iterator->mutex);
        resource = iterator->search.resources[iterator->index];
        usb = iterator->search.usb;
    }
    if (!isFirmwareUpdateResource(resource)) return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    std::unique_ptr<BootRomLink> link = openBootRomLink(resource, usb, status.get());
    if (!link) return 0;
    auto writer = std::make_unique<FlashWriter>(std::move(link));
    uint32_t id = 0;
    // Binary mode comes before the chip check. If either fails, the local writer is destroyed on
    // return and no handle is made.
    if (status.set(writer->enterBinaryMode()) != NXT_OK) return 0;
    if (status.set(writer->checkChipId(&id)) != NXT_OK) {
        // The id is passed on even when the check rejects it, so the caller can report which chip
        // answered.
        if (chipId) *chipId = id;
        return 0;
    }
    if (chipId) *chipId = id;
    auto rom = std::make_shared<BootRomObject>();
    rom->writer = std::move(writer);
    return state.add(HandleKind::BootRom, rom, status.get());
}

void nxtFirmware_prepareFlash(int32_t bootRom, int32_t* statusOut) {
    StatusSlot status(statusOut);
    withBootRom(bootRom, status, [](FlashWriter& writer) { return writer.prepareFlash(); });
}

void nxtFirmware_writePage(int32_t bootRom, uint32_t page, const uint8_t* bytes, uint32_t count,
                           int32_t* statusOut) {
    StatusSlot status(statusOut);
    // Checked before the handle is looked up. A count below a full page is allowed, but a null
    // pointer is refused even with a count of 0.
    if (!bytes || count > NXT_FIRMWARE_PAGE_BYTES || page >= NXT_FIRMWARE_PAGE_COUNT)
        return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    withBootRom(bootRom, status,
                [&](FlashWriter& writer) { return writer.writePage(page, std::span(bytes, count)); });
}

void nxtFirmware_readFlash(int32_t bootRom, uint32_t offset, uint8_t* buffer, uint32_t count,
                           int32_t* statusOut) {
    StatusSlot status(statusOut);
    // Testing the offset first keeps the subtraction from wrapping, where offset + count could
    // overflow. With 4 bytes left after the offset, a count of 8 is refused; an offset exactly at
    // the end passes only with a count of 0.
    if (!buffer || offset > kFirmwarePageCount * kFirmwarePageBytes ||
        count > kFirmwarePageCount * kFirmwarePageBytes - offset)
        return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    withBootRom(bootRom, status, [&](FlashWriter& writer) {
        return writer.readMemory(kFirmwareFlashBase + offset, std::span(buffer, count));
    });
}

void nxtFirmware_start(int32_t bootRom, int32_t* statusOut) {
    StatusSlot status(statusOut);
    withBootRom(bootRom, status, [](FlashWriter& writer) { return writer.startFirmware(); });
    // The handle goes away on success and when the link is reported lost. After a timeout it
    // stays, with its writer already discarded, so the next start reports NXT_ERR_LINK_LOST and
    // removes it.
    if (status.get()[0] == NXT_OK || status.get()[0] == NXT_ERR_LINK_LOST)
        DriverState::instance().remove(bootRom);
}

void nxtFirmware_closeBootRom(int32_t bootRom, int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (!DriverState::instance().get<BootRomObject>(bootRom, HandleKind::BootRom, status.get())) return;
    DriverState::instance().remove(bootRom);
}

uint64_t nxtFirmware_transfers(int32_t bootRom, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto rom = DriverState::instance().get<BootRomObject>(bootRom, HandleKind::BootRom, status.get());
    if (!rom) return 0;
    // Waits for a step in progress, so the count is not read in the middle of one. Once the writer
    // is gone, the result is 0 without an error of its own.
    std::lock_guard lock(rom->mutex);
    return rom->writer ? rom->writer->transfers() : 0;
}

}  // extern "C"
