// SPDX-License-Identifier: GPL-3.0-or-later
// What a resource name tells by itself, taken apart in this one place for the window, the
// command line and the tests. The driver's names are
//   USB<k>::0X0694::0X0002::<serial>::RAW     a USB brick (its serial number is its Bluetooth address)
//   USB<k>::0X03EB::0X6124::FIRMWARE-UPDATE   a brick in firmware-update mode
//   COM<n>::<device>                          a Bluetooth serial port
//   BTH::<AA:BB:CC:DD:EE:FF>::<alias>         a Bluetooth brick; the alias is BlueZ's and may change
//   USB::SIM::<ADDR12>, COM<n>::SIM::<ADDR12>, BTH::SIM::<ADDR12>   simulated bricks
//   USB::SIM::<ADDR12>::FIRMWARE-UPDATE       a simulated brick in firmware-update mode
#pragma once

#include <string>

#include "link_types.h"

struct ResourceParts {
    PortSelector selector = -2;  // as classifyResource gives it
    std::string attachment;      // "USB", "COM1".."COM8", "BTH"; empty for an empty name
    std::string address;         // "00:16:53:0A:75:7B" where the name tells it, else empty
    std::string alias;           // a real Bluetooth brick's name as BlueZ shows it (may hold "::")
    bool simulated = false;
    bool firmwareUpdate = false;
    // Equal for two names of the same brick: a Bluetooth brick's alias, which pairing may
    // change, is left out.
    std::string identity;
};
ResourceParts parseResourceName(const std::string& resourceName);

// "AA:BB:CC:DD:EE:FF" in upper case from that form or from twelve hex digits, either case;
// empty for anything else.
std::string canonicalBluetoothAddress(const std::string& text);
