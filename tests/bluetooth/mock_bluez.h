// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' remote control of the BlueZ stand-in (nxt_bluez_template.py): clearing the scenario,
// adding adapters and remote devices, and reading back what the stand-in saw (agents, Pair()
// calls, discovery calls, the agent's answers to probes). Talks to it on the system bus, which
// the wrapper script points at the private test bus.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bluetooth_test {

inline constexpr uint32_t kNxtClass = 0x000804;    // Toy, Robot
inline constexpr uint32_t kPhoneClass = 0x5a020c;  // Phone, Smartphone

struct RemoteDevice {
    // Every member has an initializer, so that tests name only the ones they need.
    std::string address = {};
    std::optional<std::string> name = {};
    std::optional<std::string> alias = {};
    std::optional<uint32_t> classOfDevice = {};
    bool paired = false;
    std::string passkey = "1234";
    bool reachable = true;
    uint32_t appearAfterMs = 0;                // 0: known to BlueZ from the start
    std::optional<uint32_t> seenAfterMs = {};  // a known device shows up in the inquiry
    uint32_t detailsAfterMs = 0;               // name and class arrive that late
    bool confirmOnBrick = true;
    bool probeAgent = false;
    uint32_t pinDelayMs = 5;
    bool holdUntilReleased = false;  // Pair() asks for the PIN after releasePairings()
};

class MockBluez {
public:
    MockBluez();
    ~MockBluez();
    MockBluez(const MockBluez&) = delete;
    MockBluez& operator=(const MockBluez&) = delete;

    bool connected() const { return bus_ != nullptr; }
    bool clear();
    bool addAdapter(const std::string& name, bool powered);
    bool addDevice(const std::string& adapter, const RemoteDevice& device);
    // StartDiscovery on the adapter fails with org.bluez.Error.<errorName>.
    bool failStartDiscovery(const std::string& adapter, const std::string& errorName);
    // Lets held Pair() calls go on; returns how many there were.
    uint32_t releasePairings();
    uint32_t agentCount();
    uint32_t pairCallCount();
    std::vector<std::string> discoveryCalls();
    std::map<std::string, std::string> probeResults();
    // (unique bus name, object path) of every registered agent.
    std::vector<std::pair<std::string, std::string>> registeredAgents();
    // The last failure, for test messages.
    const std::string& lastError() const { return lastError_; }

private:
    sd_bus_message* call(const char* member, const char* signature, ...);
    sd_bus* bus_ = nullptr;
    std::string lastError_;
};

}  // namespace bluetooth_test
