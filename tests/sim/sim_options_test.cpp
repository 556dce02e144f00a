// SPDX-License-Identifier: GPL-3.0-or-later
// nxt-sim's command line: each option lands in the brick's configuration, and a bad value is
// refused instead of starting a brick unlike the one asked for.
#include <gtest/gtest.h>

#include "sim_options.h"

namespace {

using nxtsim::Attachment;
using nxtsim::BrickConfig;
using nxtsim::classSetBrick;
using nxtsim::parseSimOptions;
using nxtsim::SimOptions;

// Parses into a plain SimOptions, not programDefaults(), so what a test sees is the structure's
// own defaults plus the given options. A refused command line is reported with its error text, and
// the options are returned as they are then.
SimOptions parsed(const std::vector<std::string>& args) {
    SimOptions options;
    std::string error;
    EXPECT_TRUE(nxtsim::parseSimOptions(args, &options, &error)) << error;
    return options;
}

TEST(SimOptions, ValuesReachTheConfiguration) {
    // Covers both spellings, "--option value" and "--option=value", and hex digits of either case
    // in the address.
    SimOptions o = parsed({"--com",
                           "4",
                           "--address",
                           "00:16:53:0a:0B:0c",
                           "--name",
                           "Robo",
                           "--passkey",
                           "0000",
                           "--firmware",
                           "1.31",
                           "--battery",
                           "7200",
                           "--latency-ms",
                           "1.5",
                           "--drop-after",
                           "10",
                           "--silent-after=20",
                           "--wrong-opcode",
                           "--pty",
                           "--dir",
                           "/tmp/x",
                           "--load",
                           "files",
                           "--demo",
                           "--sensor",
                           "1=touch",
                           "--sensor=4=ultrasonic",
                           "--sensor",
                           "2=none",
                           "--activity",
                           "--sound",
                           "--no-settings-file"});
    EXPECT_EQ(o.brick.attachment, Attachment::Serial);
    EXPECT_EQ(o.brick.comPort, 4);
    EXPECT_EQ(o.brick.btAddress, (std::array<uint8_t, 6>{0x00, 0x16, 0x53, 0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(o.brick.name, "Robo");
    EXPECT_EQ(o.brick.passkey, "0000");
    EXPECT_EQ(o.brick.firmwareMajor, 1);
    EXPECT_EQ(o.brick.firmwareMinor, 31);
    EXPECT_EQ(o.brick.batteryMillivolts, 7200);
    // Given in milliseconds, fractions allowed, and kept in microseconds: 1.5 becomes 1500.
    EXPECT_EQ(o.brick.latencyMicroseconds, 1500u);
    EXPECT_EQ(o.brick.dropLinkAfterTelegrams, 10u);
    EXPECT_EQ(o.brick.stopAnsweringAfterTelegrams, 20u);
    EXPECT_TRUE(o.brick.wrongOpcode);
    EXPECT_TRUE(o.server.pty);
    EXPECT_EQ(o.server.runtimeDir, "/tmp/x");
    EXPECT_EQ(o.loadDir, "files");
    EXPECT_TRUE(o.demoFiles);
    EXPECT_TRUE(o.printActivity);
    EXPECT_TRUE(o.playTones);
    // Ports are numbered from 1 on the command line and from 0 in the array. Port 3 wasn't named
    // and keeps its default, Matching. "--sensor=4=ultrasonic" has two equals signs: the first
    // ends the option name, the second separates port and kind.
    EXPECT_EQ(o.brick.sensors, (nxtsim::AttachedSensors{
                                   nxtsim::AttachedSensor::Touch, nxtsim::AttachedSensor::None,
                                   nxtsim::AttachedSensor::Matching, nxtsim::AttachedSensor::Ultrasonic}));
    // Goes through the program's own list of names, so a kind added there is tested without a
    // change here.
    for (const std::string& kind : nxtsim::attachedSensorNames())
        EXPECT_EQ(parsed({"--sensor", "3=" + kind}).brick.sensors[2], nxtsim::attachedSensorFromName(kind))
            << kind;
    EXPECT_FALSE(o.brick.settingsFile);
    EXPECT_TRUE(parsed({}).brick.settingsFile);

    // The address may also be written without colons.
    EXPECT_EQ(parsed({"--bluetooth", "--address", "0016530A757B"}).brick.attachment, Attachment::Bluetooth);
    EXPECT_EQ(parsed({}).brick.attachment, Attachment::Usb);
    EXPECT_FALSE(parsed({}).printActivity);
    EXPECT_FALSE(parsed({}).playTones);
    EXPECT_TRUE(parsed({"--help"}).help);
}

TEST(SimOptions, LinkTimingAndItsFaultsReachTheConfiguration) {
    SimOptions o =
        parsed({"--usb-packet-ms", "0.5", "--flash-page-ms=4", "--bt-turnaround-ms", "30", "--bt-bytes-per-s",
                "20000", "--bt-read-cap", "122", "--drop-after-bytes", "999", "--cut-after", "7"});
    // The times given in milliseconds are stored in microseconds, so 0.5 becomes 500 and 4 becomes
    // 4000; byte and telegram counts are taken as they are.
    EXPECT_EQ(o.brick.usbPacketMicroseconds, 500u);
    EXPECT_EQ(o.brick.flashPageMicroseconds, 4000u);
    EXPECT_EQ(o.brick.bluetoothTurnaroundMicroseconds, 30000u);
    EXPECT_EQ(o.brick.bluetoothBytesPerSecond, 20000u);
    EXPECT_EQ(o.brick.bluetoothReadCapBytes, 122u);
    EXPECT_EQ(o.brick.dropLinkAfterWrittenBytes, 999u);
    EXPECT_EQ(o.server.cutAfterTelegrams, 7u);
    // One switch sets the four timing values to the constants of a real brick.
    const SimOptions brickLike = parsed({"--brick-timing"});
    EXPECT_EQ(brickLike.brick.usbPacketMicroseconds, nxtsim::kBrickUsbPacketMicroseconds);
    EXPECT_EQ(brickLike.brick.flashPageMicroseconds, nxtsim::kBrickFlashPageMicroseconds);
    EXPECT_EQ(brickLike.brick.bluetoothTurnaroundMicroseconds, nxtsim::kBrickBluetoothTurnaroundMicroseconds);
    EXPECT_EQ(brickLike.brick.bluetoothBytesPerSecond, nxtsim::kBrickBluetoothBytesPerSecond);
    EXPECT_EQ(brickLike.brick.bluetoothReadCapBytes, 0u);  // firmware 1.29, long READs included
}

TEST(SimOptions, TheProgramKeepsABricksPaceUnlessInstant) {
    // programDefaults() is what the program starts from before it reads its options. A plain
    // SimOptions, as parsed() uses, is a different starting point.
    const SimOptions defaults = nxtsim::programDefaults();
    EXPECT_EQ(defaults.brick.usbPacketMicroseconds, nxtsim::kBrickUsbPacketMicroseconds);
    EXPECT_EQ(defaults.brick.flashPageMicroseconds, nxtsim::kBrickFlashPageMicroseconds);
    EXPECT_EQ(defaults.brick.bluetoothTurnaroundMicroseconds, nxtsim::kBrickBluetoothTurnaroundMicroseconds);
    EXPECT_EQ(defaults.brick.bluetoothBytesPerSecond, nxtsim::kBrickBluetoothBytesPerSecond);

    SimOptions instant = nxtsim::programDefaults();
    std::string error;
    // Options take effect in the order given: --instant sets the whole pace to zero, then
    // --usb-packet-ms puts one value back. The other way round, --instant would clear that value
    // as well.
    ASSERT_TRUE(nxtsim::parseSimOptions({"--instant", "--usb-packet-ms", "2"}, &instant, &error)) << error;
    EXPECT_EQ(instant.brick.usbPacketMicroseconds, 2000u);  // set after --instant: kept
    EXPECT_EQ(instant.brick.flashPageMicroseconds, 0u);
    EXPECT_EQ(instant.brick.bluetoothTurnaroundMicroseconds, 0u);
    EXPECT_EQ(instant.brick.bluetoothBytesPerSecond, 0u);
}

TEST(SimOptions, FirmwareUpdateModeAndItsFaults) {
    const SimOptions o = parsed({"--ticking", "--boot-drop-after-pages", "500", "--locked-regions", "0,15,3",
                                 "--flash-error-page=7"});
    EXPECT_TRUE(o.ticking);
    EXPECT_EQ(o.dropBootLinkAfterPages, 500u);
    // One bit per region: 0, 3 and 15 give 0x0001 + 0x0008 + 0x8000 = 0x8009. The order in the
    // list doesn't matter.
    EXPECT_EQ(o.chip.lockedRegions, 0x8009u);
    EXPECT_EQ(o.chip.programmingErrorPage, 7);
    EXPECT_EQ(nxtsim::programDefaults().firmwareStartMs, nxtsim::kBrickFirmwareStartMs);
    // Starts from the program's defaults, where the start time isn't zero, so the check below
    // shows that --instant clears it.
    SimOptions instant = nxtsim::programDefaults();
    std::string error;
    ASSERT_TRUE(nxtsim::parseSimOptions({"--instant"}, &instant, &error)) << error;
    EXPECT_EQ(instant.firmwareStartMs, 0u) << "a new firmware starts at once";
}

// A class set: each brick its own address (counted up over a byte boundary) and name.
TEST(SimOptions, AClassSetNumbersAddressesAndNames) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parseSimOptions(
        {"--bricks", "3", "--held-brick", "2", "--name", "Klasse", "--address", "00:16:53:0A:75:FE"},
        &options, &error))
        << error;
    EXPECT_EQ(options.brickCount, 3);
    EXPECT_EQ(options.heldBrick, 2);
    // Bricks count from 1, and the first keeps the given address. From ..75:FE the second gets
    // ..75:FF, and the third carries into the next byte: ..76:00.
    const BrickConfig second = classSetBrick(options, 2), third = classSetBrick(options, 3);
    EXPECT_EQ(second.name, "Klasse 2");
    EXPECT_EQ(second.btAddress, (std::array<uint8_t, 6>{0x00, 0x16, 0x53, 0x0A, 0x75, 0xFF}));
    EXPECT_EQ(third.btAddress, (std::array<uint8_t, 6>{0x00, 0x16, 0x53, 0x0A, 0x76, 0x00}));
    // Parses into the same options again, so what isn't named here, such as the address, stays
    // from the first call.
    ASSERT_TRUE(parseSimOptions({"--bricks", "12", "--name", "ABCDEFGHIJKLMNO"}, &options, &error));
    // The number must survive, so the name is cut to make room: 12 letters + " 12" = 15
    // characters. Cutting after the number was added would give bricks of one set the same name.
    EXPECT_EQ(classSetBrick(options, 12).name, "ABCDEFGHIJKL 12");  // kept to 15 characters
    // A brick that isn't part of a set keeps its plain name, without a number.
    SimOptions one;
    EXPECT_EQ(classSetBrick(one, 1).name, "NXT");
}

TEST(SimOptions, BadValuesAreRefused) {
    // Many cases sit just past a limit: a name of 16 characters, 31 bricks, region 16 where 15 is
    // accepted, a read cap of 123 where 122 is. Others have trailing text ("2x"), an empty list
    // item ("1,,2"), or a value on a switch that takes none ("--demo=yes"). In "--bricks 2
    // --held-brick 3" the values clash with each other: the held brick lies outside the set.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--com"},
        {"--com", "9"},
        {"--sensor", "5=touch"},
        {"--sensor", "0=touch"},
        {"--sensor", "1"},
        {"--sensor", "1=laser"},
        {"--sensor", "=touch"},
        {"--com", "2x"},
        {"--address", "00:16:53:0A:0B"},
        {"--address", "00-16-53-0A-0B-0C"},
        {"--address", "0016530A0BZZ"},
        {"--name", "sixteen-chars-xx"},
        {"--name", ""},
        {"--firmware", "129"},
        {"--firmware", "1.300"},
        {"--battery", "70000"},
        {"--latency-ms", "-1"},
        {"--latency-ms", "fast"},
        {"--drop-after", "0"},
        {"--drop-after-bytes", "0"},
        {"--cut-after", "0"},
        {"--bricks", "0"},
        {"--bricks", "31"},
        {"--bricks", "2", "--held-brick", "3"},
        {"--usb-packet-ms", "-1"},
        {"--bt-bytes-per-s", "0"},
        {"--bt-read-cap", "57"},
        {"--bt-read-cap", "123"},
        {"--brick-timing=1"},
        {"--instant=1"},
        {"--silent-after", "-3"},
        {"--demo=yes"},
        {"--activity=1"},
        {"--sound=on"},
        {"--no-settings-file=1"},
        {"--ticking=1"},
        {"--boot-drop-after-pages", "0"},
        {"--boot-drop-after-pages", "1025"},
        {"--locked-regions", "16"},
        {"--locked-regions", "1,,2"},
        {"--locked-regions", ""},
        {"--flash-error-page", "1024"},
    };
    for (const auto& args : cases) {
        // Fresh options and error text for each case, so nothing left over from the one before can
        // make a check pass.
        SimOptions options;
        std::string error;
        EXPECT_FALSE(nxtsim::parseSimOptions(args, &options, &error)) << args[0];
        // A refusal has to say why, since this text is all the user gets to go by.
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace
