// SPDX-License-Identifier: GPL-3.0-or-later
// Whether real Bluetooth can work at all, for telling a user why a search found no brick: BlueZ
// on the system bus, an adapter, and one that is switched on.
#include <chrono>

#include "bluetooth.h"
#include "bluez_objects.h"
#include "nxt_driver.h"
#include "sd_bus_handles.h"

namespace nxtdriver::bluetooth {

namespace {

constexpr std::chrono::microseconds kStateQueryTimeout{std::chrono::seconds(2)};

}  // namespace

int32_t bluetoothState() {
    bluez::BusPtr bus = bluez::openSystemBus();
    if (!bus) return NXT_ERR_BT_UNAVAILABLE;
    bluez::CallResult objects =
        bluez::callMethod(bus.get(), bluez::kBluezService, "/", bluez::kObjectManagerInterface,
                          "GetManagedObjects", static_cast<uint64_t>(kStateQueryTimeout.count()));
    bluez::ManagedObjects known;
    if (!objects.ok() || bluez::readManagedObjects(objects.reply.get(), &known) < 0)
        return NXT_ERR_BT_UNAVAILABLE;
    if (known.adapters.empty()) return NXT_ERR_BT_NO_ADAPTER;
    if (bluez::firstPoweredAdapter(known) == nullptr) return NXT_ERR_BT_ADAPTER_OFF;
    return NXT_OK;
}

}  // namespace nxtdriver::bluetooth
