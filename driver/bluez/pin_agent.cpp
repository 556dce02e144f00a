// SPDX-License-Identifier: GPL-3.0-or-later
// The pairing agent of pin_agent.h. Its methods are marked unprivileged: bluetoothd runs as root
// without CAP_SYS_ADMIN, and sd-bus would refuse it otherwise.
#include "pin_agent.h"

#include <cstring>

namespace nxtdriver::bluez {

namespace {

constexpr const char* kAgentInterface = "org.bluez.Agent1";
// Sent as the error name of each refusal below. In BlueZ's agent interface this name means the
// agent turned the request down.
constexpr const char* kRejected = "org.bluez.Error.Rejected";

constexpr auto kUnprivileged = SD_BUS_VTABLE_UNPRIVILEGED;

}  // namespace

PinAgent::PinAgent(std::string bluezOwner, std::string devicePath, std::string passkey)
    : bluezOwner_(std::move(bluezOwner)), devicePath_(std::move(devicePath)), passkey_(std::move(passkey)) {}

PinAgent::~PinAgent() {
    // Dropping the slot takes the object off the bus first, so no request can reach a handler
    // whose userdata is this half-destroyed agent.
    slot_.reset();
    // The passkey is not left behind in freed memory.
    volatile char* bytes = passkey_.data();
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead,
    // since nothing reads the string afterwards.
    for (size_t i = 0; i < passkey_.size(); ++i) bytes[i] = 0;
}

// Answers with the passkey only after the sender and the device path both match what the
// constructor was given. Each refusal returns the negative value of sd_bus_error_set, which makes
// sd-bus send that error to the caller as the reply.
int PinAgent::onRequestPinCode(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto* agent = static_cast<PinAgent*>(userdata);
    const char* sender = sd_bus_message_get_sender(m);
    const char* device = nullptr;
    if (sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &device) < 0)
        return sd_bus_error_set(error, kRejected, "Malformed request");
    // The null test must come first, because comparing a std::string with a null pointer is
    // undefined. The bus daemon fills in the sender as a unique name such as ":1.7", so
    // bluezOwner_ has to hold that form and not "org.bluez".
    if (!sender || agent->bluezOwner_ != sender)
        return sd_bus_error_set(error, kRejected, "Only BlueZ may ask for the PIN");
    if (agent->devicePath_ != device)
        return sd_bus_error_set(error, kRejected, "Not the device being paired");
    return sd_bus_reply_method_return(m, "s", agent->passkey_.c_str());
}

int PinAgent::onRefused(sd_bus_message*, void*, sd_bus_error* error) {
    return sd_bus_error_set(error, kRejected, "This agent only answers PIN requests");
}

// Release and Cancel expect an empty reply and change nothing here: the agent stays exported until
// it is destroyed.
int PinAgent::onNotice(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

int PinAgent::exportOn(sd_bus* bus) {
    // Static because sd-bus keeps a pointer to the table and does not copy it. The agent itself is
    // registered as userdata, so it must stay at the same address while slot_ is held.
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Release", "", "", onNotice, kUnprivileged),
        SD_BUS_METHOD("Cancel", "", "", onNotice, kUnprivileged),
        SD_BUS_METHOD("RequestPinCode", "o", "s", onRequestPinCode, kUnprivileged),
        SD_BUS_METHOD("DisplayPinCode", "os", "", onRefused, kUnprivileged),
        SD_BUS_METHOD("RequestPasskey", "o", "u", onRefused, kUnprivileged),
        SD_BUS_METHOD("DisplayPasskey", "ouq", "", onRefused, kUnprivileged),
        SD_BUS_METHOD("RequestConfirmation", "ou", "", onRefused, kUnprivileged),
        SD_BUS_METHOD("RequestAuthorization", "o", "", onRefused, kUnprivileged),
        SD_BUS_METHOD("AuthorizeService", "os", "", onRefused, kUnprivileged),
        SD_BUS_VTABLE_END,
    };
    sd_bus_slot* slot = nullptr;
    const int r = sd_bus_add_object_vtable(bus, &slot, kObjectPath, kAgentInterface, kVtable, this);
    if (r < 0) return r;
    slot_.reset(slot);
    return 0;
}

}  // namespace nxtdriver::bluez
