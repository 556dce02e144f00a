// SPDX-License-Identifier: GPL-3.0-or-later
// More about an opened brick than the status bar shows: all of GET DEVICE INFO at once, its
// versions as numbers, giving it a new name, and the size of each file a search lists. Each is
// one driver call; nothing is cached.
#pragma once

#include <cstdint>
#include <string>

#include "link_types.h"

// One GET DEVICE INFO, for a caller that wants more than one of its fields.
struct DeviceDetails {
    int32_t status = 0;          // 0, or a negative LinkStatus (the other fields then empty)
    std::string name;            // as the brick holds it, Windows-1252
    std::string address;         // "00:16:53:0A:75:7B": upper-case hex, most significant byte first
    int32_t freeFlashBytes = 0;  // as getFreeFlash gives it: 0 for a full flash
};
DeviceDetails getDeviceDetails(BrickHandle brick);

struct FirmwareVersions {
    int32_t status = 0;  // 0, or a negative LinkStatus (the numbers are then 0)
    int32_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
};
FirmwareVersions getFirmwareVersions(BrickHandle brick);

// SET BRICK NAME. 1 when the brick took the name, else a negative LinkStatus; a name of more
// than 15 bytes, or one holding a zero byte, is refused with -1 and nothing is sent.
int32_t renameBrick(BrickHandle brick, const std::string& newName);

// The size of the file a search stands on, as the brick lists it, or a negative LinkStatus.
int32_t getFileSize(FileSearchHandle search);
