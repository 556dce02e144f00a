// SPDX-License-Identifier: GPL-3.0-or-later
// pairBrick: pairing with a brick through BlueZ with our passkey. The device is looked up again
// by address first, since BlueZ forgets unpaired devices 30 s after seeing them. Pair() runs
// asynchronously while this connection keeps processing the bus: BlueZ's PIN request comes to
// our agent on this same connection, and a blocking call would never answer it.
#include <cstring>

#include "../bluetooth.h"
#include "../nxt_driver.h"
#include "bluez_objects.h"
#include "bluez_status.h"
#include "pin_agent.h"
#include "sd_bus_handles.h"

namespace nxtdriver::bluetooth {

namespace {

using namespace nxtdriver::bluez;
using std::chrono::milliseconds;

// The user walks to the brick and presses its orange button to confirm the passkey.
constexpr milliseconds kPairTimeout{90000};
// BlueZ answers everything else at once; this only bounds a hung daemon.
constexpr milliseconds kRequestTimeout{10000};

// A PIN is 1 to 16 characters; D-Bus strings must be valid UTF-8, and the brick's keypad offers
// plain characters only, so anything beyond printable ASCII could never match.
bool validPasskey(const std::string& passkey) {
    if (passkey.empty() || passkey.size() > nxtdriver::bluetooth::kMaxPasskeyBytes) return false;
    for (unsigned char c : passkey)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

uint64_t requestTimeoutUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(kRequestTimeout).count();
}

struct PairOutcome {
    bool done = false;
    std::string errorName;  // empty on success
};

int onPairReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* outcome = static_cast<PairOutcome*>(userdata);
    const sd_bus_error* error = sd_bus_message_get_error(m);
    if (error && error->name)
        outcome->errorName = error->name;
    else if (sd_bus_message_is_method_error(m, nullptr))
        outcome->errorName = SD_BUS_ERROR_FAILED;
    outcome->done = true;
    return 0;
}

// Runs Pair() on the device and processes the bus until its reply (or our timeout) arrives.
std::string pairAndWait(sd_bus* bus, const std::string& devicePath) {
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus, &raw, kBluezService, devicePath.c_str(), kDeviceInterface,
                                           "Pair");
    if (r < 0) return errorNameFromErrno(r);
    MessagePtr call(raw);
    PairOutcome outcome;
    sd_bus_slot* slot = nullptr;
    const uint64_t timeoutUs = std::chrono::duration_cast<std::chrono::microseconds>(kPairTimeout).count();
    r = sd_bus_call_async(bus, &slot, call.get(), onPairReply, &outcome, timeoutUs);
    if (r < 0) return errorNameFromErrno(r);
    SlotPtr pending(slot);
    while (!outcome.done) {
        r = sd_bus_process(bus, nullptr);
        if (r < 0) return errorNameFromErrno(r);
        if (r > 0) continue;
        // sd-bus itself ends the call with NoReply when the timeout passes.
        r = sd_bus_wait(bus, UINT64_MAX);
        if (r < 0 && r != -EINTR) return errorNameFromErrno(r);
    }
    return outcome.errorName;
}

std::string bluezOwner(sd_bus* bus) {
    CallResult owner = callMethod(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        requestTimeoutUs(), [](sd_bus_message* m) { return sd_bus_message_append(m, "s", kBluezService); });
    const char* name = nullptr;
    if (!owner.ok() || sd_bus_message_read(owner.reply.get(), "s", &name) < 0) return {};
    return name;
}

}  // namespace

int32_t pairBrick(const std::string& address, const std::string& passkey) {
    if (!validPasskey(passkey)) return NXT_ERR_BT_INVALID_PASSKEY;
    const std::optional<std::string> wanted = canonicalAddress(address);
    if (!wanted) return NXT_ERR_INVALID_ARGUMENT;

    BusPtr bus = openSystemBus();
    if (!bus) return NXT_ERR_BT_UNAVAILABLE;

    CallResult objects = callMethod(bus.get(), kBluezService, "/", kObjectManagerInterface,
                                    "GetManagedObjects", requestTimeoutUs());
    if (!objects.ok()) return statusFromBluezError(objects.errorName);
    ManagedObjects known;
    if (readManagedObjects(objects.reply.get(), &known) < 0) return NXT_ERR_BT_FAILED;
    const AdapterRecord* adapter = firstPoweredAdapter(known);
    if (!adapter) return NXT_ERR_BT_UNAVAILABLE;
    const DeviceRecord* device = nullptr;
    for (const auto& [path, record] : known.devices)
        if (record.address == *wanted && record.adapterPath == adapter->path) device = &record;
    if (!device) return NXT_ERR_BT_UNKNOWN_DEVICE;
    if (device->paired) return NXT_OK;

    const std::string owner = bluezOwner(bus.get());
    if (owner.empty()) return NXT_ERR_BT_UNAVAILABLE;
    PinAgent agent(owner, device->path, passkey);
    if (agent.exportOn(bus.get()) < 0) return NXT_ERR_BT_FAILED;
    CallResult registered =
        callMethod(bus.get(), kBluezService, kAgentManagerPath, kAgentManagerInterface, "RegisterAgent",
                   requestTimeoutUs(), [](sd_bus_message* m) {
                       return sd_bus_message_append(m, "os", PinAgent::kObjectPath, "KeyboardOnly");
                   });
    if (!registered.ok()) {
        const int32_t status = statusFromBluezError(registered.errorName);
        return status < 0 ? status : NXT_ERR_BT_FAILED;
    }

    const std::string pairError = pairAndWait(bus.get(), device->path);
    if (pairError == SD_BUS_ERROR_NO_REPLY) {
        // Our own timeout: BlueZ still waits for the brick; do not leave it pairing.
        callMethod(bus.get(), kBluezService, device->path.c_str(), kDeviceInterface, "CancelPairing",
                   requestTimeoutUs());
    }
    callMethod(bus.get(), kBluezService, kAgentManagerPath, kAgentManagerInterface, "UnregisterAgent",
               requestTimeoutUs(),
               [](sd_bus_message* m) { return sd_bus_message_append(m, "o", PinAgent::kObjectPath); });
    return pairError.empty() ? NXT_OK : statusFromBluezError(pairError);
}

}  // namespace nxtdriver::bluetooth
