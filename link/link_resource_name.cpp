// SPDX-License-Identifier: GPL-3.0-or-later
// The one parser of resource names, and the Bluetooth address forms a user may type.
#include "link_resource_name.h"

#include <cctype>
#include <vector>

#include "link_connection.h"

namespace {

constexpr const char* kFieldSeparator = "::";
constexpr size_t kFieldSeparatorBytes = 2;

// The first `count` fields; the last one keeps whatever follows, separators included, since
// a Bluetooth alias may hold "::" itself.
std::vector<std::string> leadingFields(const std::string& resourceName, size_t count) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < count) {
        const size_t end = resourceName.find(kFieldSeparator, start);
        if (end == std::string::npos) break;
        fields.push_back(resourceName.substr(start, end - start));
        start = end + kFieldSeparatorBytes;
    }
    fields.push_back(resourceName.substr(start));
    return fields;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string canonicalBluetoothAddress(const std::string& text) {
    std::string digits;
    if (text.size() == 17) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (i % 3 == 2) {
                if (text[i] != ':') return {};
            } else {
                digits += text[i];
            }
        }
    } else if (text.size() == 12) {
        digits = text;
    } else {
        return {};
    }
    for (const char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    digits = upper(digits);
    std::string address;
    for (size_t i = 0; i < digits.size(); i += 2) address += (i ? ":" : "") + digits.substr(i, 2);
    return address;
}

ResourceParts parseResourceName(const std::string& resourceName) {
    ResourceParts parts;
    parts.selector = classifyResource(resourceName);
    parts.identity = resourceName;
    if (parts.selector == -2) return parts;
    parts.attachment = parts.selector == -1 ? "BTH"
                       : parts.selector > 0 ? "COM" + std::to_string(parts.selector)
                                            : "USB";
    const std::vector<std::string> fields = leadingFields(resourceName, 3);
    if (fields.size() >= 3 && fields[1] == "SIM") {
        // The simulated form ends in the address, or, for a brick in firmware-update mode, in
        // the address and "::FIRMWARE-UPDATE"; anything else after it is no name of ours.
        parts.simulated = true;
        std::string address = fields[2];
        const std::string ticking = std::string(kFieldSeparator) + "FIRMWARE-UPDATE";
        if (address.size() > ticking.size() && address.ends_with(ticking)) {
            address.resize(address.size() - ticking.size());
            parts.firmwareUpdate = true;
        }
        parts.address = canonicalBluetoothAddress(address);
        return parts;
    }
    if (parts.selector == -1) {
        if (fields.size() >= 2) parts.address = canonicalBluetoothAddress(fields[1]);
        if (fields.size() >= 3) parts.alias = fields[2];
        if (!parts.address.empty()) parts.identity = fields[0] + kFieldSeparator + fields[1];
        return parts;
    }
    if (parts.selector == 0) {
        const std::vector<std::string> usb = leadingFields(resourceName, 5);
        if (usb.size() >= 4 && upper(usb[1]) == "0X03EB" && upper(usb[2]) == "0X6124") {
            parts.firmwareUpdate = true;
        } else if (usb.size() >= 4) {
            parts.address = canonicalBluetoothAddress(usb[3]);
        }
    }
    return parts;
}
