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
    ManualClock() : now_(std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now())) {}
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
        {{0}, 120868},         // even an empty file takes a sector
        {{220}, 120868},       // 220 + 36 header = exactly one sector
        {{221}, 120616},       // one byte more: two sectors
        {{474}, 120616},       // 474 + 36 + 2 still fits two sectors
        {{475}, 120360},       // the extra sector's 2 header bytes push it to three
        {{220, 220}, 120616},
        {{121124}, 0},         // the reported free space holds a file of exactly that size
    };
    for (const FlashCase& c : cases) {
        Brick brick;
        for (size_t i = 0; i < c.fileSizes.size(); ++i)
            ASSERT_TRUE(brick.addFile("f" + std::to_string(i) + ".dat", std::vector<uint8_t>(c.fileSizes[i], 7)));
        EXPECT_EQ(brick.freeFlashBytes(), c.expectedFreeBytes) << "files: " << c.fileSizes.size();
        EXPECT_EQ(reportedFree(brick), c.expectedFreeBytes);
    }
}

TEST(BrickFlash, FullFlashRefusesWithNoSpaceAndFreesOnDiscard) {
    Brick brick;
    EXPECT_EQ(statusOf(brick, openWrite("huge.dat", 121125 + 300)), 0x82);
    EXPECT_EQ(statusOf(brick, openWrite("big.dat", 121000)), 0x00);
    EXPECT_LT(brick.freeFlashBytes(), 200u);  // reserved while being written
    EXPECT_EQ(statusOf(brick, openWrite("more.dat", 1000)), 0x82);
    EXPECT_EQ(statusOf(brick, "01 84 00"), 0x00);  // closed short: discarded, space comes back
    EXPECT_EQ(brick.freeFlashBytes(), 121124u);
    EXPECT_FALSE(brick.addFile("x.dat", std::vector<uint8_t>(121200)));
}

TEST(BrickFlash, LinearFileNeedsContiguousSectors) {
    Brick brick;
    // 119 files of 4 sectors each (982 + 36 + 6 = 1024), then every second one deleted: many
    // 4-sector holes, no run of 5 (the last file stays, so no hole joins the free last sector).
    for (int i = 0; i < 119; ++i) ASSERT_TRUE(brick.addFile("f" + std::to_string(i) + ".dat", std::vector<uint8_t>(982)));
    for (int i = 1; i < 119; i += 2) ASSERT_EQ(statusOf(brick, "01 85 " + nameField("f" + std::to_string(i) + ".dat")), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("p.rxe", 1100)), 0x89);            // linear by its name
    EXPECT_EQ(statusOf(brick, openWrite("p.dat", 1100, "89")), 0x89);      // linear by opcode
    EXPECT_EQ(statusOf(brick, openWrite("p.dat", 1100)), 0x00);            // a normal file may be split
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
    EXPECT_EQ(statusOf(brick, "01 86 '*.*'/20"), 0x81);  // searches share the sixteen
    EXPECT_EQ(statusOf(brick, "01 84 05"), 0x00);
    EXPECT_EQ(statusOf(brick, "01 84 03"), 0x00);
    EXPECT_EQ((*brick.handleTelegram(hex("01 86 '*.*'/20")))[3], 3);
    EXPECT_EQ((*brick.handleTelegram(hex("01 80 " + nameField("a.txt"))))[3], 5);
}

TEST(BrickHandles, FourWriteBuffers) {
    Brick brick;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(statusOf(brick, openWrite("w" + std::to_string(i) + ".txt", 10)), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("w4.txt", 10)), 0x8C);
    EXPECT_EQ(statusOf(brick, openWrite("w4.log", 10, "8B")), 0x8C);
    EXPECT_EQ(statusOf(brick, "01 84 02"), 0x00);
    EXPECT_EQ(statusOf(brick, openWrite("w4.txt", 10)), 0x00);
}

TEST(BrickFiles, AtMost127Files) {
    Brick brick;
    for (int i = 0; i < 127; ++i) ASSERT_TRUE(brick.addFile("f" + std::to_string(i), {}));
    EXPECT_EQ(statusOf(brick, openWrite("one.more", 1)), 0x83);
    EXPECT_FALSE(brick.addFile("one.more", {}));
    EXPECT_EQ(brick.files().size(), 127u);
}

TEST(BrickFiles, SearchPatterns) {
    Brick brick;
    for (const char* name : {"Try-Motor.rtm", "Music.RSO", "try.txt", "Woops.rso", "Tr"}) brick.addFile(name, {1});
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"*.*", {"Try-Motor.rtm", "Music.RSO", "try.txt", "Woops.rso", "Tr"}},
        {"*.rso", {"Music.RSO", "Woops.rso"}},
        {"TRY.*", {"try.txt"}},
        {"try-motor.RTM", {"Try-Motor.rtm"}},
        {"Tr", {"Tr"}},
        {"*.ric", {}},
    };
    for (const auto& [pattern, expected] : cases) {
        std::vector<std::string> found;
        auto reply = *brick.handleTelegram(hex("01 86 " + nameField(pattern)));
        while (reply[2] == 0x00) {
            found.emplace_back(reinterpret_cast<const char*>(&reply[4]));
            reply = *brick.handleTelegram(std::vector<uint8_t>{0x01, 0x87, reply[3]});
        }
        EXPECT_EQ(reply[2], 0x87) << pattern;
        EXPECT_EQ(found, expected) << pattern;
        if (!found.empty()) {
            EXPECT_EQ(statusOf(brick, "01 84 00"), 0x00);
        }
    }
}

TEST(BrickFiles, AddedFilesKeepCreationOrderAndCase) {
    Brick brick;
    EXPECT_TRUE(brick.addFile("Zeta.txt", {1}));
    EXPECT_TRUE(brick.addFile("alpha.TXT", {2, 3}));
    EXPECT_FALSE(brick.addFile("ZETA.TXT", {4}));                  // same name
    EXPECT_FALSE(brick.addFile("ABCDEFGHIJKLMNOPQRST", {4}));      // 20 characters
    auto files = brick.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "Zeta.txt");
    EXPECT_EQ(files[1].name, "alpha.TXT");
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
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("01 82 00 01 00"))), "02 82 00 00 01 00 3A");  // byte 58 is next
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
    for (int port = 0; port < 4; ++port) before.push_back(raw(port));
    clock_.advanceMs(400);
    for (int port = 0; port < 4; ++port) after.push_back(raw(port));
    for (int port = 0; port < 4; ++port) EXPECT_NE(before[port], after[port]) << "port " << port;

    // The first port as a touch sensor counting transitions: the count grows and RESETINPUTSCALEDVALUE clears it.
    ASSERT_EQ(statusOf(brick_, "00 05 00 01 40"), 0x00);
    auto scaled = [&] {
        auto r = *brick_.handleTelegram(hex("00 07 00"));
        return static_cast<int16_t>(r[12] | (r[13] << 8));
    };
    clock_.advanceMs(5000);
    EXPECT_GE(scaled(), 4);
    ASSERT_EQ(statusOf(brick_, "00 08 00"), 0x00);
    EXPECT_EQ(scaled(), 0);
}

TEST(BrickLogs, TonesClampedAndSoundsLogged) {
    Brick brick;
    brick.addFile("Woops.rso", {1, 2});
    for (const char* tone : {"00 03 B8 01 F4 01", "00 03 64 00 05 00", "00 03 20 4E E8 03", "80 03 DC 00 0A 00"})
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
    auto sounds = brick.soundLog();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].fileName, "woops.rso");
    EXPECT_TRUE(sounds[0].loop);
}

TEST(BrickState, BatteryPairingAndTelegramCount) {
    Brick brick;
    brick.setBatteryMillivolts(6900);
    EXPECT_EQ(toHex(*brick.handleTelegram(hex("00 0B"))), "02 0B 00 F4 1A");
    EXPECT_FALSE(brick.paired());
    EXPECT_FALSE(brick.pair("0000"));
    EXPECT_FALSE(brick.paired());
    EXPECT_TRUE(brick.pair("1234"));
    EXPECT_TRUE(brick.paired());
    brick.handleTelegram(hex("80 0B"));
    brick.handleTelegram(hex("03 00"));
    EXPECT_EQ(brick.telegramCount(), 3u);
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
