// SPDX-License-Identifier: GPL-3.0-or-later
// Pairing against the BlueZ stand-in, whose Pair() asks our agent for the PIN on the pairing
// connection and compares it with the brick's passkey: right and wrong passkeys, a brick nobody
// confirms, one out of reach or unknown, one paired already, an agent that answers only BlueZ
// and only for its own brick, and an agent that is always unregistered afterwards.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cctype>
#include <chrono>
#include <future>
#include <ostream>
#include <thread>

#include "bluetooth.h"
#include "mock_bluez.h"
#include "nxt_driver.h"

namespace {

using bluetooth_test::kNxtClass;
using bluetooth_test::MockBluez;
using bluetooth_test::RemoteDevice;
using nxtdriver::bluetooth::pairBrick;
using nxtdriver::bluetooth::searchBricks;

constexpr const char* kBrick = "00:16:53:0A:75:7B";

class BluezPairing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mock.connected()) << "no private bus: run through run_with_mock_bluez.sh";
        ASSERT_TRUE(mock.clear()) << mock.lastError();
        ASSERT_TRUE(mock.addAdapter("hci0", true)) << mock.lastError();
    }
    void add(RemoteDevice device) { ASSERT_TRUE(mock.addDevice("hci0", device)) << mock.lastError(); }
    bool listedAsPaired(const std::string& address) {
        // A window of 0 still lists paired bricks. A brick that is not listed gives false as well,
        // just like one listed as unpaired.
        for (const auto& brick : searchBricks(0))
            if (brick.address == address) return brick.paired;
        return false;
    }
    MockBluez mock;
};

TEST_F(BluezPairing, TheRightPasskeyPairsAndTheAgentIsGoneAfterwards) {
    add({.address = kBrick, .name = "NXT", .classOfDevice = kNxtClass, .passkey = "6093"});
    // BlueZ writes addresses in upper case; ours may come in either.
    EXPECT_EQ(NXT_OK, pairBrick("00:16:53:0a:75:7b", "6093"));
    EXPECT_EQ(1u, mock.pairCallCount());
    EXPECT_EQ(0u, mock.agentCount());
    EXPECT_TRUE(listedAsPaired(kBrick));
}

struct PairingFailure {
    const char* scenario;
    RemoteDevice brick;
    // What pairBrick is asked for, which may differ from brick.address: the forgotten brick is
    // added as kBrick but requested as 00:16:53:99:99:99.
    const char* address;
    const char* passkey;
    int32_t status;
};

// A failing case prints its name, not its bytes.
void PrintTo(const PairingFailure& c, std::ostream* os) { *os << c.scenario; }

class BluezPairingFailure : public BluezPairing, public ::testing::WithParamInterface<PairingFailure> {};

TEST_P(BluezPairingFailure, FailsWithItsOwnStatusAndLeavesTheBrickUnpaired) {
    const PairingFailure& c = GetParam();
    add(c.brick);
    EXPECT_EQ(c.status, pairBrick(c.address, c.passkey));
    EXPECT_EQ(0u, mock.agentCount());
    EXPECT_FALSE(listedAsPaired(c.brick.address));
}

// Lets a case spell out only what matters to it; address, name and class are overwritten. With
// brick({}) the passkey stays at its default, "1234".
RemoteDevice brick(RemoteDevice device) {
    device.address = kBrick;
    device.name = "NXT";
    device.classOfDevice = kNxtClass;
    return device;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BluezPairingFailure,
    ::testing::Values(
        PairingFailure{"wrong passkey", brick({.passkey = "6093"}), kBrick, "1234", NXT_ERR_BT_AUTH_FAILED},
        PairingFailure{"nobody confirms on the brick", brick({.passkey = "6093", .confirmOnBrick = false}),
                       kBrick, "6093", NXT_ERR_BT_AUTH_TIMEOUT},
        PairingFailure{"brick off or out of range", brick({.passkey = "6093", .reachable = false}), kBrick,
                       "6093", NXT_ERR_BT_UNREACHABLE},
        PairingFailure{"BlueZ forgot the brick", brick({}), "00:16:53:99:99:99", "1234",
                       NXT_ERR_BT_UNKNOWN_DEVICE},
        PairingFailure{"empty passkey", brick({}), kBrick, "", NXT_ERR_BT_INVALID_PASSKEY},
        PairingFailure{"passkey of 17 characters", brick({}), kBrick, "12345678901234567",
                       NXT_ERR_BT_INVALID_PASSKEY},
        PairingFailure{"no address", brick({}), "NXT", "1234", NXT_ERR_INVALID_ARGUMENT}),
    [](const ::testing::TestParamInfo<PairingFailure>& info) {
        // GoogleTest does not accept spaces in test names, so "wrong passkey" becomes
        // "wrongpasskey". Scenarios must still differ once stripped.
        std::string name;
        for (const char* p = info.param.scenario; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST_F(BluezPairing, AnAlreadyPairedBrickSucceedsWithoutPairing) {
    add({.address = kBrick, .name = "NXT", .classOfDevice = kNxtClass, .paired = true, .passkey = "6093"});
    // The passkey is deliberately not the brick's 6093, so success cannot come from a pairing that
    // took place after all.
    EXPECT_EQ(NXT_OK, pairBrick(kBrick, "0000"));
    EXPECT_EQ(0u, mock.pairCallCount());
}

TEST_F(BluezPairing, APasskeyOfSixteenCharactersIsAccepted) {
    add({.address = kBrick, .name = "NXT", .classOfDevice = kNxtClass, .passkey = "1234567890123456"});
    EXPECT_EQ(NXT_OK, pairBrick(kBrick, "1234567890123456"));
}

TEST_F(BluezPairing, TheAgentRefusesEveryRequestButThePinOfItsBrick) {
    add({.address = kBrick,
         .name = "NXT",
         .classOfDevice = kNxtClass,
         .passkey = "6093",
         .probeAgent = true});
    EXPECT_EQ(NXT_OK, pairBrick(kBrick, "6093"));
    const auto results = mock.probeResults();
    // The size is asserted first, because the loop below would pass without checking anything if
    // no probe had been recorded.
    ASSERT_EQ(6u, results.size());
    for (const auto& [request, answer] : results) EXPECT_EQ("org.bluez.Error.Rejected", answer) << request;
}

// While Pair() waits, another client on the bus asks our agent for the PIN directly.
TEST_F(BluezPairing, TheAgentGivesThePinToBluezOnly) {
    add({.address = kBrick,
         .name = "NXT",
         .classOfDevice = kNxtClass,
         .passkey = "6093",
         .holdUntilReleased = true});
    // The async policy forces a thread of its own; a deferred task would not start before get(),
    // and no agent would ever appear below.
    auto pairing = std::async(std::launch::async, [] { return pairBrick(kBrick, "6093"); });
    // However this test ends, the held pairing goes on, so that the pairing thread can finish.
    struct ReleaseAtEnd {
        MockBluez& mock;
        // Declared after the future, this object is destroyed before it. The order matters: the
        // future's destructor waits for the pairing thread, which would still be held without the
        // release.
        ~ReleaseAtEnd() { mock.releasePairings(); }
    } releaseAtEnd{mock};

    std::vector<std::pair<std::string, std::string>> agents;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((agents = mock.registeredAgents()).empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1u, agents.size());

    sd_bus* intruder = nullptr;
    ASSERT_GE(sd_bus_open_system(&intruder), 0);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The path names the very brick being paired, so the refusal has to come from who is asking,
    // not from the device.
    const std::string devicePath = "/org/bluez/hci0/dev_00_16_53_0A_75_7B";
    const int r =
        sd_bus_call_method(intruder, agents[0].first.c_str(), agents[0].second.c_str(), "org.bluez.Agent1",
                           "RequestPinCode", &error, &reply, "o", devicePath.c_str());
    EXPECT_LT(r, 0);
    EXPECT_STREQ("org.bluez.Error.Rejected", error.name);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(intruder);

    // A count of 1 shows that Pair() was still being held after the other client had been refused.
    EXPECT_EQ(1u, mock.releasePairings());
    // Checked before get(), which would otherwise block without limit if the pairing hung.
    ASSERT_EQ(std::future_status::ready, pairing.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(NXT_OK, pairing.get());
}

}  // namespace
