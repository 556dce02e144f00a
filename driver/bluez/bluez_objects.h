// SPDX-License-Identifier: GPL-3.0-or-later
// What the driver knows of BlueZ's objects: adapters and devices as read from GetManagedObjects
// and kept current from InterfacesAdded and PropertiesChanged, which of them are NXT bricks, and
// the Bluetooth address text. Parsing reads only the properties used and skips everything else,
// so a BlueZ that adds properties or sends unexpected types never derails it.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nxtdriver::bluez {

inline constexpr const char* kBluezService = "org.bluez";
inline constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
inline constexpr const char* kDeviceInterface = "org.bluez.Device1";
inline constexpr const char* kAgentManagerInterface = "org.bluez.AgentManager1";
inline constexpr const char* kAgentManagerPath = "/org/bluez";
inline constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

struct AdapterRecord {
    std::string path;
    bool powered = false;
};

struct DeviceRecord {
    std::string path;
    std::string adapterPath;
    std::string address;  // as BlueZ gives it, upper-case
    std::string alias;
    std::string name;
    std::optional<uint32_t> classOfDevice;
    bool paired = false;
    bool seenNow = false;  // set by the last property update when it carried RSSI
};

struct ManagedObjects {
    std::map<std::string, AdapterRecord> adapters;  // by object path, so ordered by path
    std::map<std::string, DeviceRecord> devices;
};

// Reads a GetManagedObjects reply (a{oa{sa{sv}}}). Returns a negative errno on a malformed reply.
int readManagedObjects(sd_bus_message* reply, ManagedObjects* objects);

// Reads the interfaces-and-properties part (a{sa{sv}}) of one object into the records, as in
// GetManagedObjects and InterfacesAdded.
int readObjectInterfaces(sd_bus_message* message, const std::string& path, ManagedObjects* objects);

// Reads a property dictionary (a{sv}) of Device1 into the record; only the properties present
// change it.
int readDeviceProperties(sd_bus_message* message, DeviceRecord* device);

// The first adapter that is powered on, by object path; nullptr when there is none.
const AdapterRecord* firstPoweredAdapter(const ManagedObjects& objects);

// An NXT announces itself as Toy/Robot in its class of device; LEGO's address block 00:16:53
// covers bricks whose class has not arrived yet. The name is no help: users rename bricks.
bool looksLikeNxt(const DeviceRecord& device);

// "00:16:53:0a:75:7b" -> "00:16:53:0A:75:7B"; nothing when the text is not six hex pairs
// separated by colons.
std::optional<std::string> canonicalAddress(std::string_view text);

}  // namespace nxtdriver::bluez
