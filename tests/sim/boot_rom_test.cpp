// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated boot ROM and chip on their own, fed bytes as the USB link would: the commands'
// answers, the flash controller's rules (key, lock bits, errors cleared as read, commands lost
// while busy, only 32-bit stores into the page buffer), code run on the ARM emulator, and the
// start of the flash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot_rom.h"
#include "sam7_chip.h"
#include "support/firmware_image.h"
#include "support/hex.h"

namespace {

using testsupport::hex;

class BootRomCommands : public testing::Test {
protected:
    std::vector<uint8_t> send(const std::string& text) {
        return rom_.take(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    std::vector<uint8_t> send(const std::vector<uint8_t>& bytes) { return rom_.take(bytes); }
    uint32_t status() { return chip_.read32(nxtsim::kFlashStatusAddress); }

    nxtsim::Sam7Chip chip_;
    nxtsim::BootRom rom_{chip_};
};

TEST_F(BootRomCommands, AnswerAsTheRomDoes) {
    EXPECT_EQ(send("N#"), hex("0A 0D"));
    const std::vector<uint8_t> version = send("V#");
    EXPECT_EQ(std::string(version.begin(), version.end()), std::string(nxtsim::kBootRomVersion) + "\n\r");
    EXPECT_EQ(send("wFFFFF240,4#"), hex("40 09 0B 27"));
    // Bytes into RAM, in two pieces as a USB link may cut them, and back.
    EXPECT_TRUE(send("S00202000,00000006#").empty());
    EXPECT_TRUE(send(hex("11 22 33")).empty());
    EXPECT_TRUE(send(hex("44 55 66")).empty());
    EXPECT_EQ(send("R00202000,6#"), hex("11 22 33 44 55 66"));
    EXPECT_EQ(send("W00202000,CAFE0001#"), std::vector<uint8_t>{});
    EXPECT_EQ(send("w00202000,4#"), hex("01 00 FE CA"));
    EXPECT_TRUE(send("X123#").empty()) << "an unknown command is dropped";
    EXPECT_TRUE(send("W0020200G,1#").empty()) << "so is a malformed one";
    EXPECT_EQ(send("R00100000,2#"), hex("FF FF")) << "the flash is erased";
}

TEST(SimulatedChip, FlashControllerRules) {
    nxtsim::ChipFaults faults;
    faults.lockedRegions = 0x0002;  // pages 64..127
    nxtsim::Sam7Chip chip(faults);
    // The status once ready, with the error bits of every read on the way (each read clears them).
    auto waitReady = [&] {
        uint32_t seen = 0, value = 0;
        for (int i = 0; i < 10 && !((value = chip.read32(nxtsim::kFlashStatusAddress)) & 1); ++i)
            seen |= value;
        return value | (seen & 0xC);
    };
    EXPECT_EQ(chip.read32(nxtsim::kFlashStatusAddress) >> 16, 0x0002u);
    // A wrong key sets the programming error bit, which the next read has cleared.
    chip.write32(nxtsim::kFlashCommandAddress, 0x5B000001);
    EXPECT_EQ(chip.read32(nxtsim::kFlashStatusAddress) & 0x8, 0x8u);
    EXPECT_EQ(chip.read32(nxtsim::kFlashStatusAddress) & 0x8, 0u);
    // A page in a locked region is not written and sets the lock error bit.
    chip.write32(nxtsim::kFlashBase + 64 * 256, 0x12345678);
    chip.write32(nxtsim::kFlashCommandAddress, 0x5A000001 | 64 << 8);
    EXPECT_EQ(waitReady() & 0x4, 0x4u);
    EXPECT_EQ(chip.read32(nxtsim::kFlashBase + 64 * 256), 0xFFFFFFFFu);
    // Unlocked, it is; a command given while busy is lost.
    chip.write32(nxtsim::kFlashCommandAddress, 0x5A000004 | 64 << 8);
    chip.write32(nxtsim::kFlashCommandAddress, 0x5A000001 | 64 << 8);  // busy: lost
    waitReady();
    EXPECT_EQ(chip.lockBits(), 0u);
    EXPECT_EQ(chip.read32(nxtsim::kFlashBase + 64 * 256), 0xFFFFFFFFu);
    chip.write32(nxtsim::kFlashBase + 64 * 256, 0x12345678);
    chip.write32(nxtsim::kFlashCommandAddress, 0x5A000001 | 64 << 8);
    waitReady();
    EXPECT_EQ(chip.read32(nxtsim::kFlashBase + 64 * 256), 0x12345678u);
    EXPECT_EQ(chip.read32(nxtsim::kFlashBase + 64 * 256 + 4), 0xFFFFFFFFu)
        << "the rest of the buffer as erased";
    EXPECT_EQ(chip.pagesProgrammed(), 1u);
}

// A byte store into the flash area fills nothing: the controller takes 32-bit stores only.
TEST_F(BootRomCommands, LoadedCodeRunsOnTheChip) {
    send("N#");
    // str r1, [r0]; strb r1, [r0, #4]; bx lr, with r0 = 0x00100000 and r1 = 0xA5A5A5A5 set by
    // the code itself (ldr from a literal pool).
    const std::vector<uint8_t> code =
        hex("10 00 9F E5"    // ldr r0, [pc, #16]
            "10 10 9F E5"    // ldr r1, [pc, #16]
            "00 10 80 E5"    // str r1, [r0]
            "04 10 C0 E5"    // strb r1, [r0, #4]
            "1E FF 2F E1"    // bx lr
            "00 00 00 00"    // (padding)
            "00 00 10 00"    // 0x00100000
            "A5 A5 A5 A5");  // the word
    send("S00202000,00000020#");
    send(code);
    EXPECT_TRUE(send("G00202000#").empty());
    EXPECT_FALSE(rom_.hung());
    send("W00202100,00000000#");
    chip_.write32(nxtsim::kFlashCommandAddress, 0x5A000001);
    while (!(status() & 1)) {}
    EXPECT_EQ(send("R00100000,8#"), hex("A5 A5 A5 A5 FF FF FF FF"));
    // Code that jumps into the erased flash does not come back: the ROM answers nothing more.
    send("G00100100#");
    EXPECT_TRUE(rom_.hung());
    EXPECT_TRUE(send("V#").empty());
}

TEST_F(BootRomCommands, TheFlashStartsOnlyWithARunnableImage) {
    send("N#");
    send("G00100000#");
    EXPECT_TRUE(rom_.hung()) << "an erased flash";
    EXPECT_FALSE(rom_.firmwareStarted());
    std::vector<uint8_t> flash(nxtsim::kFlashBytes, 0xFF);
    const std::vector<uint8_t> image = testsupport::testFirmwareImage(1024);
    std::copy(image.begin(), image.end(), flash.begin());
    EXPECT_TRUE(nxtsim::flashHoldsFirmware(flash));
    flash[0x20] = flash[0x21] = flash[0x22] = flash[0x23] = 0xFF;  // its reset handler erased
    EXPECT_FALSE(nxtsim::flashHoldsFirmware(flash));
}

}  // namespace
