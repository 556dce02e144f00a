// SPDX-License-Identifier: GPL-3.0-or-later
// The remote control of mock_bluez.h, over sd-bus.
#include "mock_bluez.h"

#include <cstdarg>

namespace bluetooth_test {

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kControlInterface = "org.bluez.Mock";
// In microseconds, as sd-bus expects: 5 seconds per call.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

}  // namespace

MockBluez::MockBluez() {
    // A constructor cannot return a status, so a null bus_ records the failure and connected()
    // reports it.
    if (sd_bus_open_system(&bus_) < 0) bus_ = nullptr;
}

MockBluez::~MockBluez() {
    if (bus_) sd_bus_flush_close_unref(bus_);
}

// The variadic arguments must match the D-Bus signature in number and C type: "sb" takes a const
// char* and an int. A null signature means no arguments. The caller owns the returned reply and
// must unref it; null means failure.
sd_bus_message* MockBluez::call(const char* member, const char* signature, ...) {
    if (!bus_) {
        lastError_ = "no bus";
        return nullptr;
    }
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_method_call(bus_, &message, kService, "/", kControlInterface, member) < 0) {
        lastError_ = "cannot build call";
        return nullptr;
    }
    va_list args;
    va_start(args, signature);
    const int r = signature ? sd_bus_message_appendv(message, signature, args) : 0;
    va_end(args);
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // If appending failed, the short circuit keeps the incomplete message from being sent, and
    // error.message stays null, which gives the text "call failed".
    if (r < 0 || sd_bus_call(bus_, message, kCallTimeoutUs, &error, &reply) < 0) {
        // The text is copied here because sd_bus_error_free below releases error.message.
        lastError_ = std::string(member) + ": " + (error.message ? error.message : "call failed");
        reply = nullptr;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(message);
    return reply;
}

bool MockBluez::clear() {
    sd_bus_message* reply = call("ClearScenario", nullptr);
    sd_bus_message_unref(reply);
    return reply != nullptr;
}

bool MockBluez::addAdapter(const std::string& name, bool powered) {
    sd_bus_message* reply = call("AddAdapter", "sb", name.c_str(), powered ? 1 : 0);
    sd_bus_message_unref(reply);
    return reply != nullptr;
}

bool MockBluez::addDevice(const std::string& adapter, const RemoteDevice& device) {
    if (!bus_) return false;
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(bus_, &m, kService, "/", kControlInterface, "AddDevice") < 0)
        return false;
    int r = sd_bus_message_append(m, "ss", adapter.c_str(), device.address.c_str());
    // From here on r carries the first failure: once it is negative, the helpers append nothing
    // and the message is neither closed nor sent.
    r = r < 0 ? r : sd_bus_message_open_container(m, 'a', "{sv}");
    auto addString = [&](const char* key, const std::string& value) {
        // One dictionary entry is key, variant type, value; in addUnsigned, kNxtClass goes out as
        // "Class", "u", 0x000804.
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", key, "s", value.c_str());
    };
    auto addUnsigned = [&](const char* key, uint32_t value) {
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", key, "u", value);
    };
    auto addBool = [&](const char* key, bool value) {
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", key, "b", value ? 1 : 0);
    };
    if (device.name) addString("Name", *device.name);
    if (device.alias) addString("Alias", *device.alias);
    if (device.classOfDevice) addUnsigned("Class", *device.classOfDevice);
    addBool("Paired", device.paired);
    addString("Passkey", device.passkey);
    addBool("Reachable", device.reachable);
    addUnsigned("AppearAfterMs", device.appearAfterMs);
    if (device.seenAfterMs) addUnsigned("SeenAfterMs", *device.seenAfterMs);
    addUnsigned("DetailsAfterMs", device.detailsAfterMs);
    addBool("ConfirmOnBrick", device.confirmOnBrick);
    addBool("ProbeAgent", device.probeAgent);
    addUnsigned("PinDelayMs", device.pinDelayMs);
    addBool("HoldUntilReleased", device.holdUntilReleased);
    if (r >= 0) r = sd_bus_message_close_container(m);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (r >= 0) r = sd_bus_call(bus_, m, kCallTimeoutUs, &error, &reply);
    if (r < 0) lastError_ = std::string("AddDevice: ") + (error.message ? error.message : "call failed");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    return r >= 0;
}

bool MockBluez::failStartDiscovery(const std::string& adapter, const std::string& errorName) {
    sd_bus_message* reply = call("FailStartDiscovery", "ss", adapter.c_str(), errorName.c_str());
    sd_bus_message_unref(reply);
    return reply != nullptr;
}

uint32_t MockBluez::releasePairings() {
    // Starts at a value no real count reaches, so a failed call cannot pass for the 0 that tests
    // expect, for instance from agentCount().
    uint32_t count = UINT32_MAX;
    sd_bus_message* reply = call("ReleasePairings", nullptr);
    if (reply) sd_bus_message_read(reply, "u", &count);
    sd_bus_message_unref(reply);
    return count;
}

uint32_t MockBluez::agentCount() {
    uint32_t count = UINT32_MAX;
    sd_bus_message* reply = call("AgentCount", nullptr);
    if (reply) sd_bus_message_read(reply, "u", &count);
    sd_bus_message_unref(reply);
    return count;
}

uint32_t MockBluez::pairCallCount() {
    uint32_t count = UINT32_MAX;
    sd_bus_message* reply = call("PairCallCount", nullptr);
    if (reply) sd_bus_message_read(reply, "u", &count);
    sd_bus_message_unref(reply);
    return count;
}

std::vector<std::string> MockBluez::discoveryCalls() {
    std::vector<std::string> calls;
    sd_bus_message* reply = call("DiscoveryCalls", nullptr);
    if (!reply) return calls;
    // The array has to be entered before its elements can be read; each read then returns a
    // positive value until the end gives 0 or an error gives a negative one.
    if (sd_bus_message_enter_container(reply, 'a', "s") >= 0) {
        // Points into the reply's own memory, so each string is copied into the vector before the
        // unref below.
        const char* text = nullptr;
        while (sd_bus_message_read(reply, "s", &text) > 0) calls.emplace_back(text);
    }
    sd_bus_message_unref(reply);
    return calls;
}

std::map<std::string, std::string> MockBluez::probeResults() {
    std::map<std::string, std::string> results;
    sd_bus_message* reply = call("ProbeResults", nullptr);
    if (!reply) return results;
    if (sd_bus_message_enter_container(reply, 'a', "{ss}") >= 0) {
        const char* key = nullptr;
        // Both pointers belong to the reply; the map stores copies, and a repeated key would keep
        // its last value.
        const char* value = nullptr;
        while (sd_bus_message_read(reply, "{ss}", &key, &value) > 0) results[key] = value;
    }
    sd_bus_message_unref(reply);
    return results;
}

std::vector<std::pair<std::string, std::string>> MockBluez::registeredAgents() {
    std::vector<std::pair<std::string, std::string>> agents;
    sd_bus_message* reply = call("RegisteredAgents", nullptr);
    if (!reply) return agents;
    if (sd_bus_message_enter_container(reply, 'a', "(so)") >= 0) {
        // The sender comes first and the path second, the order in which callers use the pair to
        // address an agent.
        const char* sender = nullptr;
        const char* path = nullptr;
        while (sd_bus_message_read(reply, "(so)", &sender, &path) > 0) agents.emplace_back(sender, path);
    }
    sd_bus_message_unref(reply);
    return agents;
}

}  // namespace bluetooth_test
