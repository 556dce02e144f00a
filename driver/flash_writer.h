// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a firmware through a brick's boot ROM: the ROM's commands (N# V# W w S R G) over a
// BootRomLink, the chip ID check, the flash preparation (clock, flash timing, unlocking the locked
// regions, loading our page-writing routine into RAM), one page written and read back at a time,
// and the start of the new firmware. One FlashWriter holds one link; not thread-safe (the API
// serialises calls per handle).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "boot_rom_link.h"

namespace nxtdriver {

inline constexpr uint32_t kFirmwareFlashBase = 0x00100000;
inline constexpr uint32_t kFirmwarePageBytes = 256;
inline constexpr uint32_t kFirmwarePageCount = 1024;

class FlashWriter {
public:
    explicit FlashWriter(std::unique_ptr<BootRomLink> link) : link_(std::move(link)) {}

    // N#: binary mode, and its "\n\r" read away.
    int32_t enterBinaryMode();
    // V#: the ROM's version line.
    int32_t readVersion(std::string* version);
    // The chip ID register; NXT_ERR_NOT_AN_NXT when it is not an AT91SAM7S256's.
    int32_t checkChipId(uint32_t* chipId);
    int32_t prepareFlash();
    // Writes the page (256 bytes, or fewer, padded with zeros) and reads it back:
    // NXT_ERR_FLASH_LOCKED, NXT_ERR_FLASH_PROGRAMMING or NXT_ERR_FLASH_VERIFY when it did not
    // take. prepareFlash must have run.
    int32_t writePage(uint32_t page, std::span<const uint8_t> bytes);
    int32_t readMemory(uint32_t address, std::span<uint8_t> out);
    // G00100000#: the new firmware starts; the link goes away with the ROM.
    int32_t startFirmware();
    uint64_t transfers() const { return link_->transfers(); }

private:
    int32_t send(const std::string& command);
    int32_t writeWord(uint32_t address, uint32_t value);
    int32_t readWord(uint32_t address, uint32_t* value);
    int32_t waitFlashReady(uint32_t* flashStatus);

    std::unique_ptr<BootRomLink> link_;
    bool prepared_ = false;
};

}  // namespace nxtdriver
