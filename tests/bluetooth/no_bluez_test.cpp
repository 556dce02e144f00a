// SPDX-License-Identifier: GPL-3.0-or-later
// Without BlueZ: a bus on which nobody owns org.bluez, and no bus at all. The search must give
// no brick at once (a 120 s window would run into the test's timeout) and pairing must say
// that Bluetooth is unavailable. Run by the wrapper with --no-bluez.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bluetooth.h"
#include "nxt_driver.h"

namespace {

using nxtdriver::bluetooth::pairBrick;
using nxtdriver::bluetooth::searchBricks;

constexpr uint32_t kLongWindowMs = 120000;

TEST(NoBluez, ABusWithoutBluezGivesNoBrickAndNoPairing) {
    ASSERT_NE(nullptr, std::getenv("DBUS_SYSTEM_BUS_ADDRESS"))
        << "run through run_with_mock_bluez.sh --no-bluez";
    EXPECT_TRUE(searchBricks(kLongWindowMs).empty());
    EXPECT_EQ(NXT_ERR_BT_UNAVAILABLE, pairBrick("00:16:53:0A:75:7B", "1234"));
    EXPECT_EQ(NXT_ERR_BT_UNAVAILABLE, nxtdriver::bluetooth::bluetoothState());
}

// Points the system bus at a socket that does not exist, for the test's lifetime.
class NoSystemBus {
public:
    NoSystemBus() {
        if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved_ = address;
        const auto missing = std::filesystem::temp_directory_path() / "quarvel-no-such-bus" / "socket";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + missing.string()).c_str(), 1);
    }
    ~NoSystemBus() {
        if (saved_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

private:
    std::optional<std::string> saved_;
};

TEST(NoBluez, NoSystemBusAtAllGivesNoBrickAndNoPairing) {
    NoSystemBus noBus;
    EXPECT_TRUE(searchBricks(kLongWindowMs).empty());
    EXPECT_EQ(NXT_ERR_BT_UNAVAILABLE, pairBrick("00:16:53:0A:75:7B", "1234"));
    EXPECT_EQ(NXT_ERR_BT_UNAVAILABLE, nxtdriver::bluetooth::bluetoothState());
}

}  // namespace
