// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's state behind the telegrams: flash accounting, handle and file limits,
// search patterns, outputs that turn with time, inputs that change, the logs, the demo set and
// the USB packet limit. Time is stepped by hand through the brick's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "sim_brick.h"
#include "sim_test_support.h"

namespace {

using nxtsim::Brick;
using nxtsim::BrickConfig;
using simtest::hex;
using simtest::toHex;

class ManualClock {
public:
    ManualClock()
        : now_(std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now())) {}
    std::function<std::chrono::steady_clock::time_point()> function() const {
        return [now = now_] { return *now; };
    }
    void advanceMs(int ms) { *now_ += std::chrono::milliseconds(ms); }

private:
    std::shared_ptr<std::chrono::steady_clock::time_point> now_;
};

uint8_t statusOf(Brick& brick, const std::string& telegram) {
    auto reply = brick.handleTelegram(hex(telegram));
    EXPECT_TRUE(reply.has_value()) << telegram;
    return reply ? (*reply)[2] : 0xFF;
}

std::string nameField(const std::string& name) { return "'" + name + "'/20"; }

std::string openWrite(const std::string& name, uint32_t sizeBytes, const std::string& opcode = "81") {
    char size[16];
    std::snprintf(size, sizeof size, " %02X %02X %02X %02X", sizeBytes & 0xFF, (sizeBytes >> 8) & 0xFF,
                  (sizeBytes >> 16) & 0xFF, sizeBytes >> 24);
    return "01 " + opcode + " " + nameField(name) + size;
}

// A brick whose flash holds nothing, not even the settings file of a fresh brick.
BrickConfig erasedFlash() {
    BrickConfig config;
    config.settingsFile = false;
    return config;
}

std::vector<std::string> listing(Brick& brick, const std::string& pattern) {
    std::vector<std::string> found;
    auto reply = *brick.handleTelegram(hex("01 86 " + nameField(pattern)));
    const uint8_t handle = reply[3];
    while (reply[2] == 0x00) {
        found.emplace_back(reinterpret_cast<const char*>(&reply[4]));
        reply = *brick.handleTelegram(std::vector<uint8_t>{0x01, 0x87, handle});
    }
    if (!found.empty()) brick.handleTelegram(std::vector<uint8_t>{0x01, 0x84, handle});
    return found;
}

uint32_t reportedFree(Brick& brick) {
    auto reply = brick.handleTelegram(hex("01 9B"));
    const auto& r = *reply;
    return r[29] | (r[30] << 8) | (r[31] << 16) | (static_cast<uint32_t>(r[32]) << 24);
}

struct FlashCase {
    std::vector<uint32_t> fileSizes;
    uint32_t expectedFreeBytes;
};

TEST(BrickFlash, FreeFlashFollowsSectorRule) {
    // Free = n * 256 - (36 + 2 * (n - 1), rounded up to 4) for n free sectors; 477 when empty.
    const std::vector<FlashCase> cases = {
        {{}, 121124},
        {{0}, 120868},    // even an empty file takes a sector
        {{220}, 120868},  // 220 + 36 header = exactly one sector
        {{221}, 120616},  // one byte more: two sectors
        {{474}, 120616},  // 474 + 36 + 2 still fits two sectors
        {{475}, 120360},  // the extra sector's 2 header bytes push it to three
        {{220, 220}, 120616},
        // The reported free space holds a file of exactly that size; a flash left with no free
        // sector reports whatever lies in the firmware's memory, FE FE FE FE.
        {{121124}, 0xFEFEFEFE},
    };
    for (const FlashCase& c : cases) {
        Brick brick(erasedFlash());
        for (size_t i = 0; i < c.fileSizes.size(); ++i)
            ASSERT_TRUE(
                brick.addFile("f" + std::to_string(i) + ".dat", std::vector<uint8_t>(c.fileSizes[i], 7)));
        EXPECT_EQ(brick.freeFlashBytes(), c.expectedFreeBytes) << "files: " << c.fileSizes.size();
        EXPECT_EQ(reportedFree(brick), c.expectedFreeBytes);
    }
}

TEST(BrickFlash, FreshBrickHoldsItsSettingsFile) {
    Brick brick;
    EXPECT_EQ(listing(brick, "*.*"), std::vector<std::string>{"NVConfig.sys"});
    EXPECT_EQ(brick.file("NVConfig.sys")->data.size(), 6u);
    EXPECT_EQ(reportedFree(brick), 120868u);
    // The UI writes it only at start-up: deleted, it stays gone until the next start, and so
    // does an erased flash.
    EXPECT_EQ(statusOf(brick, "01 85 'nvconfig.SYS'/20"), 0x00);
    EXPECT_EQ(listing(brick, "*.*"), std::vector<std::string>{});
    EXPECT_EQ(reportedFree(brick), 121124u);
    ASSERT_TRUE(brick.addFile("a.txt", {1}));
    EXPECT_EQ(statusOf(brick, "01 A0"), 0x00);
    EXPECT_EQ(listing(brick, "*.*"), std::vector<std::string>{});
    EXPECT_EQ(reportedFree(brick), 121124u);
    Brick restarted;  // the next start writes it again
    EXPECT_EQ(listing(restarted, "*.*"), std::vector<std::string>{"NVConfig.sys"});
}

TEST(BrickFlash, FullFlashRefusesWithNoSpaceAndFreesOnDiscard) {
    Brick brick(erasedFlash());
    EXPECT_EQ(statusOf(brick, openWrite("huge.dat", 121125 + 300)), 0x82);
    EXPECT_EQ(statusOf(brick, openWrite("big.dat", 121000)), 0x00);
    // Every sector is reserved while it is being written: the figure is then undefined.
    constexpr uint32_t kUndefinedFree = 0xFEFEFEFE;
    EXPECT_EQ(brick.freeFlashBytes(), kUndefinedFree);
    // With no sector left, an OPEN WRITE ends in the firmware's undefined error, not in 82.
    EXPECT_EQ(statusOf(brick, openWrite("more.dat", 1000)), 0x8A);
    // Closed short: discarded and its sectors free, but the brick reports the old figure until
    // the next OPEN WRITE or DELETE.
    EXPECT_EQ(statusOf(brick, "01 84 00"), 0x00);
    EXPECT_EQ(reportedFree(brick), kUndefinedFree);
    EXPECT_EQ(statusOf(brick, "01 85 'none.dat'/20"), 0x87);
    EXPECT_EQ(reportedFree(brick), kUndefinedFree);
    EXPECT_EQ(statusOf(brick, openWrite("more.dat", 1000)), 0x00);
    EXPECT_EQ(reportedFree(brick), 119852u);  // the 5 sectors of more.dat taken
    EXPECT_FALSE(brick.addFile("x.dat", std::vector<uint8_t>(121200)));
}

TEST(BrickFlash, LinearFileNeedsContiguousSectors) {
    Brick brick(erasedFlash());
    // 119 files of 4 sectors each (982 + 36 + 6 = 1024), then every second one deleted: many
    // 4-sector holes, no run of 5 (the last file stays, so no hole joins the free last sector).
    for (int i = 0; i < 119; ++i)
        ASSERT_TRUE(brick.addFile("f" + std::to_string(i) + ".dat", std::vector<uint8_t>(982)));
    for (int i = 1; i < 119; i += 2)
        ASSERT_EQ(statusOf(brick, "01 85 " + nameField("f" + std::to_string(i) + ".dat")), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("p.rxe", 1100)), 0x89);        // linear by its name
    EXPECT_EQ(statusOf(brick, openWrite("p.dat", 1100, "89")), 0x89);  // linear by opcode
    EXPECT_EQ(statusOf(brick, openWrite("p.dat", 1100)), 0x00);        // a normal file may be split
}

TEST(BrickHandles, SixteenHandlesLowestFreeFirst) {
    Brick brick;
    brick.addFile("a.txt", {1});
    for (int i = 0; i < 16; ++i) {
        auto reply = brick.handleTelegram(hex("01 80 " + nameField("a.txt")));
        ASSERT_EQ((*reply)[2], 0x00);
        EXPECT_EQ((*reply)[3], i);
    }
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 80 " + nameField("a.txt")))), "02 80 81 00 00 00 00 00");
    EXPECT_EQ(statusOf(brick, "01 86 '*.*'/20"), 0x81);                   // searches share the sixteen
    EXPECT_EQ(statusOf(brick, "01 85 'none.txt'/20"), 0x81);              // and so does DELETE
    EXPECT_EQ(statusOf(brick, "01 80 'ABCDEFGHIJKLMNOPQRST'/20"), 0x81);  // before the name is looked at
    EXPECT_EQ(statusOf(brick, "01 84 05"), 0x00);
    EXPECT_EQ(statusOf(brick, "01 84 03"), 0x00);
    EXPECT_EQ((*brick.handleTelegram(hex("01 86 '*.*'/20")))[3], 3);
    EXPECT_EQ((*brick.handleTelegram(hex("01 80 " + nameField("a.txt"))))[3], 5);
}

TEST(BrickHandles, FourWriteBuffers) {
    Brick brick;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(statusOf(brick, openWrite("w" + std::to_string(i) + ".txt", 10)), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("w4.txt", 10)), 0x8C);
    EXPECT_EQ(statusOf(brick, openWrite("w4.log", 10, "8B")), 0x8C);
    EXPECT_EQ(statusOf(brick, "01 84 02"), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("w4.txt", 10)), 0x00);
}

TEST(BrickFiles, AtMost127Files) {
    Brick brick(erasedFlash());
    for (int i = 0; i < 127; ++i) ASSERT_TRUE(brick.addFile("f" + std::to_string(i), {}));
    EXPECT_EQ(statusOf(brick, openWrite("one.more", 1)), 0x83);
    EXPECT_FALSE(brick.addFile("one.more", {}));
    EXPECT_EQ(brick.files().size(), 127u);
}

TEST(BrickFiles, SearchPatternsListNewestFirst) {
    Brick brick(erasedFlash());
    for (const char* name :
         {"Try-Motor.rtm", "Music.RSO", "try.txt", "Woops.rso", "Tr", "a.rso.txt", "x.rsox", ""})
        ASSERT_TRUE(brick.addFile(name, {1})) << name;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"*.*", {"", "x.rsox", "a.rso.txt", "Tr", "Woops.rso", "try.txt", "Music.RSO", "Try-Motor.rtm"}},
        {"ab*.*cd", {"", "x.rsox", "a.rso.txt", "Tr", "Woops.rso", "try.txt", "Music.RSO", "Try-Motor.rtm"}},
        {"*.rso", {"x.rsox", "a.rso.txt", "Woops.rso", "Music.RSO"}},     // contained, not only at the end
        {"*.rsoxyz", {"x.rsox", "a.rso.txt", "Woops.rso", "Music.RSO"}},  // four characters count
        {"TRY.*", {"try.txt"}},
        {"try-motor.RTM", {"Try-Motor.rtm"}},
        {"Tr", {"Tr"}},
        {"", {""}},
        {"*.ric", {}},
        {"*", {}},  // plain names
        {"Tr*", {}},
        {"*s.rso", {}},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(listing(brick, pattern), expected) << "'" << pattern << "'";
}

TEST(BrickFiles, SingleFileOperationsTakeTheNameAsAPattern) {
    Brick brick(erasedFlash());
    ASSERT_TRUE(brick.addFile("old.rxe", {1}));
    ASSERT_TRUE(brick.addFile("a.txt", {1, 2}));
    ASSERT_TRUE(brick.addFile("new.rxe", {1, 2, 3}));
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 80 '*.*'/20"))), "02 80 00 00 03 00 00 00");  // the newest
    EXPECT_EQ(statusOf(brick, "01 84 00"), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("*.txt", 5)), 0x8F);
    EXPECT_EQ(statusOf(brick, "01 85 '*.rxe'/20"), 0x00);
    EXPECT_EQ(listing(brick, "*.*"), (std::vector<std::string>{"a.txt", "old.rxe"}));
    // A '*' the firmware does not read as a pattern is part of a plain name.
    EXPECT_EQ(statusOf(brick, openWrite("a*b.rso", 1)), 0x00);
    EXPECT_EQ(statusOf(brick, "01 83 00 07"), 0x00);
    EXPECT_EQ(statusOf(brick, "01 84 00"), 0x00);
    EXPECT_TRUE(brick.file("a*b.rso"));
}

TEST(BrickFiles, EmptyFileOpenReadClosesHandleZeroAndStaysBusy) {
    Brick brick(erasedFlash());
    ASSERT_TRUE(brick.addFile("a.txt", {1, 2, 3}));
    ASSERT_TRUE(brick.addFile("empty.txt", {}));
    ASSERT_TRUE(brick.addFile("z.txt", {4}));
    // A listing stands on handle 0 and a file is open on handle 1.
    ASSERT_EQ(toHex(*brick.handleTelegram(hex("01 86 '*.txt'/20"))),
              toHex(hex("02 86 00 00 'z.txt'/20 01 00 00 00")));
    ASSERT_EQ(toHex(*brick.handleTelegram(hex("01 80 'a.txt'/20"))), "02 80 00 01 03 00 00 00");
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 80 'empty.txt'/20"))), "02 80 87 00 00 00 00 00");
    EXPECT_EQ(statusOf(brick, "01 87 00"), 0x93);              // the listing is gone
    EXPECT_EQ(statusOf(brick, "01 82 01 03 00"), 0x00);        // the other file is untouched
    EXPECT_EQ(statusOf(brick, "01 85 'empty.txt'/20"), 0x8B);  // held by handle 2 for good
    EXPECT_EQ(statusOf(brick, "01 84 01"), 0x00);
    // With handle 0 free the attempt takes handle 0 and closes it again: no damage.
    EXPECT_EQ(statusOf(brick, "01 80 'empty.txt'/20"), 0x87);
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 80 'a.txt'/20"))), "02 80 00 00 03 00 00 00");
    // Only a file of allocated size 0 is refused: an empty data file with room opens.
    ASSERT_EQ(statusOf(brick, openWrite("d.log", 10, "8B")), 0x00);
    EXPECT_EQ(statusOf(brick, "01 84 01"), 0x00);
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 80 'd.log'/20"))), "02 80 00 01 00 00 00 00");
}

TEST(BrickFiles, AddedFilesAreListedNewestFirstAndKeepTheirCase) {
    Brick brick(erasedFlash());
    EXPECT_TRUE(brick.addFile("Zeta.txt", {1}));
    EXPECT_TRUE(brick.addFile("alpha.TXT", {2, 3}));
    EXPECT_FALSE(brick.addFile("ZETA.TXT", {4}));              // same name
    EXPECT_FALSE(brick.addFile("ABCDEFGHIJKLMNOPQRST", {4}));  // 20 characters
    auto files = brick.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "alpha.TXT");
    EXPECT_EQ(files[1].name, "Zeta.txt");
    ASSERT_TRUE(brick.file("ALPHA.txt"));
    EXPECT_EQ(brick.file("ALPHA.txt")->data, (std::vector<uint8_t>{2, 3}));
}

TEST(BrickFiles, UsbReadDeliversOnePacketButEchoesCount) {
    Brick brick;  // USB
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    brick.addFile("d.bin", data);
    ASSERT_EQ(statusOf(brick, "01 80 'd.bin'/20"), 0x00);
    auto reply = *brick.handleTelegram(hex("01 82 00 64 00"));
    ASSERT_EQ(reply.size(), 64u);
    EXPECT_EQ(toHex({reply.begin(), reply.begin() + 6}), "02 82 00 00 64 00");
    EXPECT_EQ(reply[63], 57);
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 82 00 01 00"))),
              "02 82 00 00 01 00 3A");  // byte 58 is next
}

TEST(BrickFiles, BluetoothReadIsNotCutToOnePacket) {
    BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    Brick brick(config);
    brick.addFile("d.bin", std::vector<uint8_t>(100, 0x42));
    ASSERT_EQ(statusOf(brick, "01 80 'd.bin'/20"), 0x00);
    EXPECT_EQ(brick.handleTelegram(hex("01 82 00 64 00"))->size(), 106u);
}

class BrickMotion : public testing::Test {
protected:
    BrickMotion() : brick_(configWithClock()) {}
    BrickConfig configWithClock() {
        BrickConfig config;
        config.clock = clock_.function();
        return config;
    }
    void set(const std::string& parameters) { ASSERT_EQ(statusOf(brick_, "00 04 " + parameters), 0x00); }

    ManualClock clock_;
    Brick brick_;
};

TEST_F(BrickMotion, RunningOutputCountsInProportionToPower) {
    set("00 64 01 00 00 20 00 00 00 00");  // A: power 100, MOTORON, RUNNING
    set("01 CE 01 00 00 20 00 00 00 00");  // B: power -50
    set("02 64 00 00 00 20 00 00 00 00");  // C: not switched on
    clock_.advanceMs(500);
    EXPECT_EQ(brick_.output(0).tachoCount, 500);
    EXPECT_EQ(brick_.output(1).tachoCount, -250);
    EXPECT_EQ(brick_.output(2).tachoCount, 0);
    // GETOUTPUTSTATE sees the same counts: tacho, block and rotation all advanced.
    EXPECT_EQ(toHex(*brick_.handleTelegram(hex("00 06 00"))),
              "02 06 00 00 64 01 00 00 20 00 00 00 00 F4 01 00 00 F4 01 00 00 F4 01 00 00");
    set("00 00 01 00 00 20 00 00 00 00");  // power 0 stops it
    clock_.advanceMs(500);
    EXPECT_EQ(brick_.output(0).tachoCount, 500);
}

TEST_F(BrickMotion, TachoLimitStopsExactlyAndGoesIdle) {
    set("00 64 01 00 00 20 5A 00 00 00");  // limit 90 degrees
    clock_.advanceMs(50);
    EXPECT_EQ(brick_.output(0).tachoCount, 50);
    EXPECT_EQ(brick_.output(0).runState, 0x20);
    clock_.advanceMs(2000);
    EXPECT_EQ(brick_.output(0).tachoCount, 90);
    EXPECT_EQ(brick_.output(0).runState, 0x00);
    // A new limit counts from where the output stands.
    set("00 9C 01 00 00 20 0A 00 00 00");  // power -100, 10 degrees
    clock_.advanceMs(1000);
    EXPECT_EQ(brick_.output(0).tachoCount, 80);
}

TEST_F(BrickMotion, ResetMotorPositionResetsOneCounter) {
    set("00 64 01 00 00 20 00 00 00 00");
    clock_.advanceMs(100);
    ASSERT_EQ(statusOf(brick_, "00 0A 00 01"), 0x00);  // relative: block count
    clock_.advanceMs(100);
    auto s = brick_.output(0);
    EXPECT_EQ(s.tachoCount, 200);
    EXPECT_EQ(s.blockTachoCount, 100);
    EXPECT_EQ(s.rotationCount, 200);
    ASSERT_EQ(statusOf(brick_, "00 0A 00 00"), 0x00);  // absolute: rotation count
    s = brick_.output(0);
    EXPECT_EQ(s.blockTachoCount, 100);
    EXPECT_EQ(s.rotationCount, 0);
}

TEST_F(BrickMotion, InputsChangeWithTimeAndCountersReset) {
    for (int port = 0; port < 4; ++port)
        ASSERT_EQ(statusOf(brick_, "00 05 0" + std::to_string(port) + " 03 00"), 0x00);  // reflection, raw
    auto raw = [&](int port) {
        auto r = *brick_.handleTelegram(std::vector<uint8_t>{0x00, 0x07, static_cast<uint8_t>(port)});
        return r[8] | (r[9] << 8);
    };
    std::vector<int> before, after;
    clock_.advanceMs(20);  // settled
    for (int port = 0; port < 4; ++port) before.push_back(raw(port));
    clock_.advanceMs(400);
    for (int port = 0; port < 4; ++port) after.push_back(raw(port));
    for (int port = 0; port < 4; ++port) EXPECT_NE(before[port], after[port]) << "port " << port;

    // The first port as a touch sensor counting transitions: the count grows and RESETINPUTSCALEDVALUE clears it.
    ASSERT_EQ(statusOf(brick_, "00 05 00 01 40"), 0x00);
    clock_.advanceMs(20);
    auto scaled = [&] {
        auto r = *brick_.handleTelegram(hex("00 07 00"));
        return static_cast<int16_t>(r[12] | (r[13] << 8));
    };
    clock_.advanceMs(5000);
    EXPECT_GE(scaled(), 4);
    ASSERT_EQ(statusOf(brick_, "00 08 00"), 0x00);
    EXPECT_EQ(scaled(), 0);
}

TEST_F(BrickMotion, InputsReadZeroUntilATypeIsSetAndWhileSettling) {
    auto values = [&](const std::string& port) {
        return toHex(*brick_.handleTelegram(hex("00 07 " + port)));
    };
    clock_.advanceMs(20);
    // NO_SENSOR: valid, but never sampled.
    EXPECT_EQ(values("01"), "02 07 00 01 01 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(statusOf(brick_, "00 05 01 03 80"), 0x00);  // reflection, percent
    EXPECT_EQ(values("01"), "02 07 00 01 00 00 03 80 00 00 00 00 00 00 00 00");
    clock_.advanceMs(20);
    EXPECT_EQ(values("01").substr(0, 20), "02 07 00 01 01 00 03");
    EXPECT_NE(values("01").substr(24), "00 00 00 00 00 00 00 00");
    // A sound sensor takes longer to settle.
    ASSERT_EQ(statusOf(brick_, "00 05 02 07 00"), 0x00);
    clock_.advanceMs(299);
    EXPECT_EQ(values("02"), "02 07 00 02 00 00 07 00 00 00 00 00 00 00 00 00");
    clock_.advanceMs(1);
    EXPECT_EQ(values("02").substr(0, 20), "02 07 00 02 01 00 07");
    // The end of a program sets every port back to NO_SENSOR.
    brick_.addFile("p.rxe", hex("'MindstormsNXT' 00 00 05"));
    ASSERT_EQ(statusOf(brick_, "00 00 'p.rxe'/20"), 0x00);
    ASSERT_EQ(statusOf(brick_, "00 01"), 0x00);
    clock_.advanceMs(20);
    EXPECT_EQ(values("01"), "02 07 00 01 01 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(BrickMotion, InputValuesLayout) {
    clock_.advanceMs(980);
    ASSERT_EQ(statusOf(brick_, "00 05 00 03 00"), 0x00);  // reflection, raw
    clock_.advanceMs(20);                                 // settled, and the signal half-way: raw 500
    EXPECT_EQ(toHex(*brick_.handleTelegram(hex("00 07 00"))),
              "02 07 00 00 01 00 03 00 F4 01 F4 01 F4 01 F4 01");
}

TEST_F(BrickMotion, SecondRenameIsBusyUntilTheBluetoothChipHasTheFirst) {
    EXPECT_EQ(statusOf(brick_, "01 98 'One'/16"), 0x00);
    EXPECT_EQ(statusOf(brick_, "01 98 'Two'/16"), 0x94);
    EXPECT_EQ(brick_.name(), "One");
    clock_.advanceMs(299);
    EXPECT_EQ(statusOf(brick_, "01 98 'Two'/16"), 0x94);
    clock_.advanceMs(1);
    EXPECT_EQ(statusOf(brick_, "01 98 'Two'/16"), 0x00);
    EXPECT_EQ(brick_.name(), "Two");
}

TEST(BrickLogs, TonesClampedAndSoundsLogged) {
    Brick brick;
    brick.addFile("Woops.rso", {1, 2});
    for (const char* tone :
         {"00 03 B8 01 F4 01", "00 03 64 00 05 00", "00 03 20 4E E8 03", "80 03 DC 00 0A 00"})
        brick.handleTelegram(hex(tone));
    const std::vector<std::pair<int, int>> expected = {{440, 500}, {220, 10}, {14080, 1000}, {220, 10}};
    auto tones = brick.toneLog();
    ASSERT_EQ(tones.size(), expected.size());
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequencyHz, expected[i].first) << i;
        EXPECT_EQ(tones[i].durationMs, expected[i].second) << i;
    }
    brick.handleTelegram(hex("00 02 01 'woops.rso'/20"));
    brick.handleTelegram(hex("00 02 00 'missing.rso'/20"));
    brick.handleTelegram(hex("00 02 00 '*.rso'/20"));  // a pattern plays the newest match
    auto sounds = brick.soundLog();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].fileName, "Woops.rso");
    EXPECT_TRUE(sounds[0].loop);
    EXPECT_EQ(sounds[1].fileName, "Woops.rso");
}

TEST(BrickState, BatteryPairingAndTelegramCount) {
    Brick brick;
    brick.setBatteryMillivolts(6900);
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("00 0B"))), "02 0B 00 F4 1A");
    EXPECT_FALSE(brick.paired());
    EXPECT_EQ(brick.pair("0000"), false);
    EXPECT_FALSE(brick.paired());
    EXPECT_EQ(brick.pair("1234"), true);
    EXPECT_TRUE(brick.paired());
    brick.handleTelegram(hex("80 0B"));
    brick.handleTelegram(hex("03 00"));
    EXPECT_EQ(brick.telegramCount(), 3u);
}

TEST(BrickState, PairingGoesUnansweredWhileAProgramRuns) {
    Brick brick;
    ASSERT_TRUE(brick.addFile("p.rxe", hex("'MindstormsNXT' 00")));
    ASSERT_EQ(toHex(*brick.handleTelegram(hex("00 00 'p.rxe'/20"))), "02 00 00");
    EXPECT_EQ(brick.pair("1234"), std::nullopt);
    EXPECT_FALSE(brick.paired());
    ASSERT_EQ(toHex(*brick.handleTelegram(hex("00 01"))), "02 01 00");
    EXPECT_EQ(brick.pair("1234"), true);
}

TEST(BrickDemo, HoldsEveryKindAndTheLegoDefaults) {
    Brick brick;
    brick.addDemoFiles();
    std::set<std::string> extensions;
    for (const auto& f : brick.files()) extensions.insert(f.name.substr(f.name.rfind('.') + 1));
    for (const char* ext : {"rso", "rmd", "rxe", "rtm", "sys", "ric", "rdt", "txt", "log", "cal"})
        EXPECT_TRUE(extensions.count(ext)) << ext;
    ASSERT_TRUE(brick.file("! Startup.rso"));
    EXPECT_EQ(brick.file("! Startup.rso")->data.size(), 4084u);
    ASSERT_TRUE(brick.file("RPGReader.sys"));
    EXPECT_EQ(brick.file("RPGReader.sys")->data.size(), 6500u);
    EXPECT_GT(brick.freeFlashBytes(), 0u);
    // The datalog is listed with its allocated size but reads as its data size.
    auto find = *brick.handleTelegram(hex("01 86 'Messung.log'/20"));
    auto open = *brick.handleTelegram(hex("01 80 'Messung.log'/20"));
    EXPECT_GT(find[24] | (find[25] << 8), open[4] | (open[5] << 8));
}

}  // namespace
