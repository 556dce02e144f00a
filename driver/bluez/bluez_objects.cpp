// SPDX-License-Identifier: GPL-3.0-or-later
// Reading BlueZ's adapter and device objects from sd-bus messages, and telling NXT bricks apart.
#include "bluez_objects.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace nxtdriver::bluez {

namespace {

// Turns sd-bus messages into adapter and device records and picks out the usable adapter and the
// NXT bricks among them. The readers nest as the message does: objects, then interfaces, then
// properties, then single variants, all advancing the one read position in the message. Each level
// must consume exactly its own container, so a value that isn't wanted is skipped and not just
// ignored. A negative result from sd-bus ends the whole walk and is passed up. The functions at
// the end work on filled records or plain text and need no bus.
constexpr uint32_t kMajorMinorClassMask = 0x1ffc;
// Compared after masking, which drops the service bits from 13 up and the two lowest bits:
// 0x200804 & 0x1ffc gives 0x0804, a match.
constexpr uint32_t kToyRobotClass = 0x0804;
constexpr std::string_view kLegoAddressPrefix = "00:16:53";

// The slash check keeps adapters with a common prefix apart: for "/org/bluez/hci1", the path
// "/org/bluez/hci10/dev_X" has '0' at index 15 and is refused. The size check comes first, so that
// index exists.
bool isDevicePathOf(const std::string& devicePath, const std::string& adapterPath) {
    return devicePath.size() > adapterPath.size() + 1 &&
           devicePath.compare(0, adapterPath.size(), adapterPath) == 0 &&
           devicePath[adapterPath.size()] == '/';
}

// Positioned before a variant: reads it when its contents are of the expected basic type,
// skips it otherwise. Returns > 0 when read, 0 when skipped, < 0 on a malformed message.
int readVariant(sd_bus_message* m, char type, void* value) {
    const char expected[2] = {type, '\0'};
    char peeked = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &peeked, &contents);
    // Zero means nothing is left to read. It becomes an error here because this function's own 0
    // tells the caller that a variant was skipped.
    if (r <= 0) return r < 0 ? r : -EBADMSG;
    if (peeked != SD_BUS_TYPE_VARIANT || !contents || std::strcmp(contents, expected) != 0) {
        r = sd_bus_message_skip(m, "v");
        return r < 0 ? r : 0;
    }
    r = sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, expected);
    if (r < 0) return r;
    r = sd_bus_message_read_basic(m, type, value);
    if (r < 0) return r;
    r = sd_bus_message_exit_container(m);
    return r < 0 ? r : 1;
}

// The text read points into the message, so it is copied before the message can go away. A variant
// of another type leaves *out as it was.
int readVariantString(sd_bus_message* m, std::string* out) {
    const char* text = nullptr;
    const int r = readVariant(m, SD_BUS_TYPE_STRING, &text);
    if (r > 0) *out = text;
    return r;
}

// sd-bus stores a boolean as an int, so reading straight into a bool would write past it.
int readVariantBool(sd_bus_message* m, bool* out) {
    int value = 0;
    const int r = readVariant(m, SD_BUS_TYPE_BOOLEAN, &value);
    if (r > 0) *out = value != 0;
    return r;
}

// Walks a{sv}, handing each property name to onProperty positioned before its variant. The
// callback must consume the variant (read or skip it).
template <typename OnProperty>
int readPropertyDictionary(sd_bus_message* m, OnProperty onProperty) {
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
        const char* name = nullptr;
        r = sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &name);
        if (r < 0) return r;
        r = onProperty(name);
        if (r < 0) return r;
        // Leaving the entry fails if its variant is still unread, which is why the callback has to
        // consume it.
        r = sd_bus_message_exit_container(m);
        if (r < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

int readAdapterProperties(sd_bus_message* m, AdapterRecord* adapter) {
    return readPropertyDictionary(m, [&](const char* name) {
        if (std::strcmp(name, "Powered") == 0) return readVariantBool(m, &adapter->powered);
        return sd_bus_message_skip(m, "v");
    });
}

}  // namespace

int readDeviceProperties(sd_bus_message* m, DeviceRecord* device) {
    // Cleared for each dictionary, so an earlier RSSI doesn't count for an update without one; the
    // other fields keep their values.
    device->seenNow = false;
    return readPropertyDictionary(m, [&](const char* name) {
        if (std::strcmp(name, "Address") == 0) {
            std::string address;
            const int r = readVariantString(m, &address);
            // Upper-cased so that it equals the canonical address pairBrick searches for; text
            // that doesn't parse is kept as received.
            if (r > 0) device->address = canonicalAddress(address).value_or(address);
            return r;
        }
        if (std::strcmp(name, "Alias") == 0) return readVariantString(m, &device->alias);
        if (std::strcmp(name, "Name") == 0) return readVariantString(m, &device->name);
        if (std::strcmp(name, "Paired") == 0) return readVariantBool(m, &device->paired);
        if (std::strcmp(name, "Adapter") == 0) {
            // An object path is a D-Bus type of its own, so readVariantString would skip this
            // variant.
            const char* path = nullptr;
            const int r = readVariant(m, SD_BUS_TYPE_OBJECT_PATH, &path);
            if (r > 0) device->adapterPath = path;
            return r;
        }
        if (std::strcmp(name, "Class") == 0) {
            uint32_t value = 0;
            const int r = readVariant(m, SD_BUS_TYPE_UINT32, &value);
            if (r > 0) device->classOfDevice = value;
            return r;
        }
        if (std::strcmp(name, "RSSI") == 0) {
            device->seenNow = true;
            return sd_bus_message_skip(m, "v");
        }
        return sd_bus_message_skip(m, "v");
    });
}

int readObjectInterfaces(sd_bus_message* m, const std::string& path, ManagedObjects* objects) {
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sa{sv}}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sa{sv}")) > 0) {
        const char* interface = nullptr;
        r = sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &interface);
        if (r < 0) return r;
        if (std::strcmp(interface, kDeviceInterface) == 0) {
            // Creates the record or updates the one already there, so properties missing from this
            // message survive. After a malformed message a partly filled record can remain.
            // Success is any result that isn't negative.
            DeviceRecord& device = objects->devices[path];
            device.path = path;
            r = readDeviceProperties(m, &device);
        } else if (std::strcmp(interface, kAdapterInterface) == 0) {
            AdapterRecord& adapter = objects->adapters[path];
            adapter.path = path;
            r = readAdapterProperties(m, &adapter);
        } else {
            r = sd_bus_message_skip(m, "a{sv}");
        }
        if (r < 0) return r;
        r = sd_bus_message_exit_container(m);
        if (r < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

int readManagedObjects(sd_bus_message* m, ManagedObjects* objects) {
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{oa{sa{sv}}}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "oa{sa{sv}}")) > 0) {
        const char* path = nullptr;
        r = sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &path);
        if (r < 0) return r;
        r = readObjectInterfaces(m, path, objects);
        if (r < 0) return r;
        r = sd_bus_message_exit_container(m);
        if (r < 0) return r;
    }
    if (r < 0) return r;
    r = sd_bus_message_exit_container(m);
    if (r < 0) return r;
    // Devices whose Adapter property was missing belong to the adapter their path lies under.
    for (auto& [path, device] : objects->devices) {
        // Done only after the whole reply is read, since a device may come before its adapter. An
        // Adapter property that was read wins over the path; with no matching adapter the field
        // stays empty.
        if (!device.adapterPath.empty()) continue;
        for (const auto& [adapterPath, adapter] : objects->adapters)
            if (isDevicePathOf(path, adapterPath)) device.adapterPath = adapterPath;
    }
    return 0;
}

// The pointer leads into the given map and is valid only while that entry exists. Paths sort as
// text, so hci10 comes before hci2.
const AdapterRecord* firstPoweredAdapter(const ManagedObjects& objects) {
    for (const auto& [path, adapter] : objects.adapters)
        if (adapter.powered) return &adapter;
    return nullptr;
}

bool looksLikeNxt(const DeviceRecord& device) {
    if (device.classOfDevice && (*device.classOfDevice & kMajorMinorClassMask) == kToyRobotClass) return true;
    // Also reached when a class is known but isn't Toy/Robot. An empty or short address simply
    // compares unequal.
    return device.address.compare(0, kLegoAddressPrefix.size(), kLegoAddressPrefix) == 0;
}

std::optional<std::string> canonicalAddress(std::string_view text) {
    constexpr size_t kAddressLength = 17;  // six pairs, five colons
    if (text.size() != kAddressLength) return std::nullopt;
    std::string address(text);
    for (size_t i = 0; i < kAddressLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        // Colons belong at indexes 2, 5, 8, 11 and 14, each with remainder 2; every other index
        // must hold a hex digit.
        if (i % 3 == 2) {
            if (c != ':') return std::nullopt;
        } else {
            if (!std::isxdigit(c)) return std::nullopt;
            address[i] = static_cast<char>(std::toupper(c));
        }
    }
    return address;
}

}  // namespace nxtdriver::bluez
