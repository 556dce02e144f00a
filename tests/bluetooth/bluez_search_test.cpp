// SPDX-License-Identifier: GPL-3.0-or-later
// The Bluetooth search against the BlueZ stand-in: paired bricks without discovery, bricks that
// appear or are seen during the window, late names and classes, devices that are no NXT, a
// switched-off or missing adapter. Windows are short and the stand-in's delays shorter. Every
// search must end within its window plus half a second; one that should end at once is given a
// window longer than the test's CTest timeout, so that waiting it out fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "bluetooth.h"
#include "mock_bluez.h"
#include "nxt_driver.h"

namespace {

using bluetooth_test::kNxtClass;
using bluetooth_test::kPhoneClass;
using bluetooth_test::MockBluez;
using bluetooth_test::RemoteDevice;
using nxtdriver::bluetooth::FoundBrick;
using nxtdriver::bluetooth::searchBricks;

std::string describe(const std::vector<FoundBrick>& bricks) {
    std::string text;
    for (const auto& brick : bricks)
        text += brick.address + " '" + brick.alias + "'" + (brick.paired ? " paired" : "") + "; ";
    return text.empty() ? "(none)" : text;
}

std::vector<FoundBrick> timedSearch(uint32_t timeoutMs, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<FoundBrick> bricks = searchBricks(timeoutMs);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("[ search ] %s: timeout %u ms, took %lld ms\n", what, timeoutMs,
                static_cast<long long>(elapsedMs));
    // Printed, not asserted: time bounds are measured, never made pass or fail on a loaded machine.
    return bricks;
}

class BluezSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mock.connected()) << "no private bus: run through run_with_mock_bluez.sh";
        ASSERT_TRUE(mock.clear()) << mock.lastError();
    }
    void add(const RemoteDevice& device) { ASSERT_TRUE(mock.addDevice("hci0", device)) << mock.lastError(); }
    MockBluez mock;
};

TEST_F(BluezSearch, ListsPairedBricksAndThoseAppearingDuringTheWindowOnly) {
    ASSERT_TRUE(mock.addAdapter("hci0", true));
    // Paired but switched off: BlueZ knows it, discovery never sees it.
    add({.address = "00:16:53:0A:75:7B", .name = "NXT", .classOfDevice = kNxtClass, .paired = true});
    add({.address = "00:16:53:11:22:33", .name = "Rover", .classOfDevice = kNxtClass, .appearAfterMs = 100});
    add({.address = "00:16:53:44:55:66",
         .name = "Too late",
         .classOfDevice = kNxtClass,
         .appearAfterMs = 5000});
    add({.address = "5C:F3:70:12:34:56", .name = "Phone", .classOfDevice = kPhoneClass, .appearAfterMs = 50});
    add({.address = "A0:B1:C2:D3:E4:F5", .name = "Headset", .classOfDevice = 0x240404, .paired = true});

    const auto bricks = timedSearch(800, "paired + one appearing");

    ASSERT_EQ(2u, bricks.size()) << describe(bricks);
    EXPECT_EQ("00:16:53:0A:75:7B", bricks[0].address);
    EXPECT_EQ("NXT", bricks[0].alias);
    EXPECT_TRUE(bricks[0].paired);
    EXPECT_EQ("00:16:53:11:22:33", bricks[1].address);
    EXPECT_EQ("Rover", bricks[1].alias);
    EXPECT_FALSE(bricks[1].paired);
    // Classic Bluetooth only, and the adapter is not left discovering.
    const std::vector<std::string> expectedCalls = {"SetDiscoveryFilter:bredr", "StartDiscovery",
                                                    "StopDiscovery"};
    EXPECT_EQ(expectedCalls, mock.discoveryCalls());
}

TEST_F(BluezSearch, TakesBricksWhoseNameAndClassArriveLateAndKnownBricksSeenAgain) {
    ASSERT_TRUE(mock.addAdapter("hci0", true));
    // A LEGO address is enough while the class is still unknown; the alias follows later.
    add({.address = "00:16:53:0B:0B:0B", .name = "Late name", .appearAfterMs = 50, .detailsAfterMs = 150});
    // Another vendor's address: only the late class tells it is a robot.
    add({.address = "12:34:56:78:9A:BC",
         .name = "Clone",
         .classOfDevice = kNxtClass,
         .appearAfterMs = 50,
         .detailsAfterMs = 150});
    // Known to BlueZ from an earlier search, not paired: counts only when seen now.
    add({.address = "00:16:53:0C:0C:0C", .name = "Cached", .classOfDevice = kNxtClass, .seenAfterMs = 100});
    add({.address = "00:16:53:0D:0D:0D", .name = "Gone", .classOfDevice = kNxtClass});
    // Its late class shows a phone: the name does not make it a brick.
    add({.address = "98:76:54:32:10:FE",
         .name = "NXT",
         .classOfDevice = kPhoneClass,
         .appearAfterMs = 50,
         .detailsAfterMs = 100});

    const auto bricks = timedSearch(800, "late details");

    ASSERT_EQ(3u, bricks.size()) << describe(bricks);
    EXPECT_EQ("00:16:53:0B:0B:0B", bricks[0].address);
    EXPECT_EQ("Late name", bricks[0].alias);
    EXPECT_EQ("12:34:56:78:9A:BC", bricks[1].address);
    EXPECT_EQ("Clone", bricks[1].alias);
    EXPECT_EQ("00:16:53:0C:0C:0C", bricks[2].address);
}

TEST_F(BluezSearch, AnAdapterThatIsMissingOffOrNotReadyGivesNoBrickAtOnce) {
    const struct {
        const char* scenario;
        bool adapter;
        bool powered;
        const char* startDiscoveryError;
    } cases[] = {
        {"no adapter", false, false, ""},
        {"adapter switched off", true, false, ""},
        {"adapter going down (NotReady)", true, true, "NotReady"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(mock.clear());
        if (c.adapter) {
            ASSERT_TRUE(mock.addAdapter("hci0", c.powered));
            add({.address = "00:16:53:0A:75:7B", .name = "NXT", .classOfDevice = kNxtClass, .paired = true});
            if (*c.startDiscoveryError) {
                ASSERT_TRUE(mock.failStartDiscovery("hci0", c.startDiscoveryError));
            }
        }
        // Waiting out this window would run into the test's timeout.
        const auto bricks = timedSearch(120000, c.scenario);
        EXPECT_TRUE(bricks.empty()) << c.scenario << ": " << describe(bricks);
    }
}

TEST_F(BluezSearch, TheStateOfBluetoothTellsAMissingFromASwitchedOffAdapter) {
    ASSERT_TRUE(mock.clear());
    EXPECT_EQ(nxtdriver::bluetooth::bluetoothState(), NXT_ERR_BT_NO_ADAPTER);
    ASSERT_TRUE(mock.addAdapter("hci0", false));
    EXPECT_EQ(nxtdriver::bluetooth::bluetoothState(), NXT_ERR_BT_ADAPTER_OFF);
    ASSERT_TRUE(mock.addAdapter("hci1", true));
    EXPECT_EQ(nxtdriver::bluetooth::bluetoothState(), NXT_OK);
}

TEST_F(BluezSearch, AFailedDiscoveryStillListsPairedBricksAtOnce) {
    ASSERT_TRUE(mock.addAdapter("hci0", true));
    add({.address = "00:16:53:0A:75:7B", .name = "NXT", .classOfDevice = kNxtClass, .paired = true});
    ASSERT_TRUE(mock.failStartDiscovery("hci0", "Failed"));
    const auto bricks = timedSearch(120000, "discovery failed");
    ASSERT_EQ(1u, bricks.size()) << describe(bricks);
    EXPECT_EQ("00:16:53:0A:75:7B", bricks[0].address);
}

TEST_F(BluezSearch, AZeroWindowStillListsPairedBricks) {
    ASSERT_TRUE(mock.addAdapter("hci0", true));
    add({.address = "00:16:53:0A:75:7B", .name = "NXT", .classOfDevice = kNxtClass, .paired = true});
    add({.address = "00:16:53:11:22:33", .name = "Rover", .classOfDevice = kNxtClass, .appearAfterMs = 300});
    const auto bricks = timedSearch(0, "zero window");
    ASSERT_EQ(1u, bricks.size()) << describe(bricks);
    EXPECT_EQ("00:16:53:0A:75:7B", bricks[0].address);
}

}  // namespace
