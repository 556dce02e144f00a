// SPDX-License-Identifier: GPL-3.0-or-later
// searchBricks: the NXT bricks BlueZ knows as paired, then those seen during one bounded
// discovery. Everything runs on a connection of our own and within the caller's timeout plus
// a small margin for setting up and stopping the discovery: every call carries the time left,
// and the discovery window is our own deadline, not BlueZ's inquiry length.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../bluetooth.h"
#include "bluez_objects.h"
#include "sd_bus_handles.h"

namespace nxtdriver::bluetooth {

namespace {

using namespace nxtdriver::bluez;
using std::chrono::milliseconds;

// Beyond the discovery window: time to set up before it and to stop discovery after it. Their
// sum stays under half a second.
constexpr milliseconds kOverrun{450};
constexpr milliseconds kStopReserve{150};

struct SearchState {
    ManagedObjects objects;
    std::string adapterPath;             // empty until GetManagedObjects chose one
    std::vector<std::string> seenOrder;  // device paths in the order first seen during discovery
    bool adapterLost = false;

    void markSeen(const std::string& path) {
        if (std::find(seenOrder.begin(), seenOrder.end(), path) == seenOrder.end()) seenOrder.push_back(path);
    }
};

int onInterfacesAdded(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* state = static_cast<SearchState*>(userdata);
    const char* path = nullptr;
    if (sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &path) < 0) return 0;
    const bool known = state->objects.devices.count(path) != 0;
    if (readObjectInterfaces(m, path, &state->objects) < 0) return 0;
    auto it = state->objects.devices.find(path);
    // A new device object during discovery is an inquiry result: the device is here now.
    if (it != state->objects.devices.end() && !known) state->markSeen(path);
    return 0;
}

int onInterfacesRemoved(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* state = static_cast<SearchState*>(userdata);
    const char* path = nullptr;
    if (sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &path) < 0) return 0;
    if (!state->adapterPath.empty() && state->adapterPath == path) state->adapterLost = true;
    return 0;
}

int onDevicePropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* state = static_cast<SearchState*>(userdata);
    const char* interface = nullptr;
    if (sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &interface) < 0) return 0;
    if (std::strcmp(interface, kDeviceInterface) != 0) return 0;
    const char* path = sd_bus_message_get_path(m);
    if (!path) return 0;
    DeviceRecord& device = state->objects.devices[path];
    device.path = path;
    if (readDeviceProperties(m, &device) < 0) return 0;
    // Known devices are not announced again; a fresh RSSI says the inquiry saw this one now.
    if (device.seenNow) state->markSeen(path);
    return 0;
}

int onAdapterPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* state = static_cast<SearchState*>(userdata);
    const char* path = sd_bus_message_get_path(m);
    if (!path || state->adapterPath != path) return 0;
    const char* interface = nullptr;
    if (sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &interface) < 0) return 0;
    if (std::strcmp(interface, kAdapterInterface) != 0) return 0;
    AdapterRecord adapter{path, true};
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    while (r > 0 && (r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &name) < 0) return 0;
        if (std::strcmp(name, "Powered") == 0) {
            int powered = 1;
            if (sd_bus_message_read(m, "v", "b", &powered) >= 0 && !powered) state->adapterLost = true;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return 0;
        }
        if (sd_bus_message_exit_container(m) < 0) return 0;
    }
    return 0;
}

bool subscribe(sd_bus* bus, SearchState* state, std::vector<SlotPtr>* slots) {
    struct Match {
        const char* rule;
        sd_bus_message_handler_t handler;
    };
    const Match matches[] = {
        {"type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager',"
         "member='InterfacesAdded'",
         onInterfacesAdded},
        {"type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager',"
         "member='InterfacesRemoved'",
         onInterfacesRemoved},
        {"type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
         "member='PropertiesChanged',arg0='org.bluez.Device1'",
         onDevicePropertiesChanged},
        {"type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
         "member='PropertiesChanged',arg0='org.bluez.Adapter1'",
         onAdapterPropertiesChanged},
    };
    for (const Match& match : matches) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_match(bus, &slot, match.rule, match.handler, state) < 0) return false;
        slots->emplace_back(slot);
    }
    return true;
}

// Handles queued and arriving signals until the deadline.
void processUntil(sd_bus* bus, const Deadline& deadline, const SearchState& state) {
    while (!state.adapterLost) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) return;  // connection gone: what we have is the result
        if (r > 0) continue;
        if (deadline.passed()) return;
        if (sd_bus_wait(bus, deadline.remainingUs()) < 0) return;
    }
}

std::vector<FoundBrick> collectBricks(const SearchState& state,
                                      const std::vector<std::string>& pairedAtStart) {
    std::vector<FoundBrick> bricks;
    std::vector<std::string> listedAddresses;
    auto add = [&](const std::string& path) {
        auto it = state.objects.devices.find(path);
        if (it == state.objects.devices.end()) return;
        const DeviceRecord& device = it->second;
        if (device.adapterPath != state.adapterPath || device.address.empty() || !looksLikeNxt(device))
            return;
        if (std::find(listedAddresses.begin(), listedAddresses.end(), device.address) !=
            listedAddresses.end())
            return;
        listedAddresses.push_back(device.address);
        bricks.push_back({device.address, device.alias, device.paired});
    };
    for (const auto& path : pairedAtStart) add(path);
    for (const auto& path : state.seenOrder) add(path);
    return bricks;
}

}  // namespace

std::vector<FoundBrick> searchBricks(uint32_t timeoutMs) {
    const Deadline windowEnd = Deadline::in(milliseconds(timeoutMs));
    const Deadline hardEnd = Deadline(windowEnd.at() + kOverrun);
    const Deadline setupEnd = hardEnd.earlier(kStopReserve);

    BusPtr bus = openSystemBus();
    if (!bus) return {};
    // Matches are installed by synchronous calls to the bus; bound them as well.
    sd_bus_set_method_call_timeout(bus.get(), setupEnd.remainingUs());

    SearchState state;
    std::vector<SlotPtr> slots;
    if (!subscribe(bus.get(), &state, &slots)) return {};

    CallResult objects = callMethod(bus.get(), kBluezService, "/", kObjectManagerInterface,
                                    "GetManagedObjects", setupEnd.remainingUs());
    if (!objects.ok() || readManagedObjects(objects.reply.get(), &state.objects) < 0) return {};
    const AdapterRecord* adapter = firstPoweredAdapter(state.objects);
    if (!adapter) return {};  // no adapter, or switched off: no real brick
    state.adapterPath = adapter->path;

    std::vector<std::string> pairedAtStart;
    for (const auto& [path, device] : state.objects.devices)
        if (device.paired) pairedAtStart.push_back(path);
    // Only what discovery shows from here on counts as seen.
    state.seenOrder.clear();

    const char* adapterPath = state.adapterPath.c_str();
    CallResult filter = callMethod(bus.get(), kBluezService, adapterPath, kAdapterInterface,
                                   "SetDiscoveryFilter", setupEnd.remainingUs(), [](sd_bus_message* m) {
                                       // The NXT speaks classic Bluetooth only.
                                       return sd_bus_message_append(m, "a{sv}", 1, "Transport", "s", "bredr");
                                   });
    if (!filter.ok() && filter.errorName == "org.bluez.Error.NotReady") return {};

    CallResult start = callMethod(bus.get(), kBluezService, adapterPath, kAdapterInterface, "StartDiscovery",
                                  setupEnd.remainingUs());
    const bool discovering = start.ok() || start.errorName == "org.bluez.Error.InProgress";
    if (!discovering) {
        if (start.errorName == "org.bluez.Error.NotReady") return {};
        // Discovery failed for another reason: the paired bricks still stand.
        processUntil(bus.get(), Deadline(SteadyClock::now()), state);
        return collectBricks(state, pairedAtStart);
    }

    processUntil(bus.get(), windowEnd, state);
    if (state.adapterLost) return {};
    // "No discovery started" and the like change nothing: the result is complete.
    callMethod(bus.get(), kBluezService, adapterPath, kAdapterInterface, "StopDiscovery",
               hardEnd.remainingUs());
    return collectBricks(state, pairedAtStart);
}

}  // namespace nxtdriver::bluetooth
