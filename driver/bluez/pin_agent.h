// SPDX-License-Identifier: GPL-3.0-or-later
// Our BlueZ pairing agent (org.bluez.Agent1), exported on the connection that calls Pair():
// BlueZ asks the agent of the pairing connection, so no desktop agent sees our request. It
// hands the passkey only to BlueZ itself and only for the brick being paired, and refuses every
// other kind of request (passkeys, confirmations, authorisations), since an NXT pairs with a PIN.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

#include "sd_bus_handles.h"

namespace nxtdriver::bluez {

class PinAgent {
public:
    static constexpr const char* kObjectPath = "/org/quarvel/pairing_agent";

    // bluezOwner is BlueZ's unique bus name (":1.7"): requests from anyone else are refused.
    PinAgent(std::string bluezOwner, std::string devicePath, std::string passkey);
    ~PinAgent();  // wipes the passkey
    PinAgent(const PinAgent&) = delete;
    PinAgent& operator=(const PinAgent&) = delete;

    // Exports the agent object on the bus; a negative errno on failure.
    int exportOn(sd_bus* bus);

private:
    static int onRequestPinCode(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int onRefused(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int onNotice(sd_bus_message* m, void* userdata, sd_bus_error* error);

    std::string bluezOwner_;
    std::string devicePath_;
    std::string passkey_;
    SlotPtr slot_;
};

}  // namespace nxtdriver::bluez
