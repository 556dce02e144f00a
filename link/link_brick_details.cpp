// SPDX-License-Identifier: GPL-3.0-or-later
// Name, address and free flash from one GET DEVICE INFO, the versions from GET FIRMWARE VERSION, SET BRICK
// NAME, and the listed size of a searched file.
#include "link_brick_details.h"

#include <cstdio>

#include "detail/link_text.h"
#include "detail/status_rule.h"
#include "link_info.h"
#include "nxt_driver.h"

// Turns single driver calls about an opened brick or a file search into plain values, keeping
// nothing between calls. The two struct results carry a failure in their status field, while the
// int32_t results put value and failure into one number, so a negative result is a status.
DeviceDetails getDeviceDetails(BrickHandle brick) {
    linkdetail::NameBuffer name = {};
    uint8_t address[8] = {};
    uint8_t signalStrength[4] = {};
    uint32_t freeFlashBytes = 0;
    int32_t status = 0;
    nFANTOM100_iNXT_getDeviceInfo(brick, name, address, signalStrength, &freeFlashBytes, &status);
    // A warning counts as a failure here: a status of 2 becomes -1, and whatever was read is
    // dropped.
    if (status != 0) return DeviceDetails{clampStatus(status), {}, {}, 0};
    // Six pairs of hex digits and five colons make 17 characters, plus the ending zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return DeviceDetails{0, linkdetail::textFromNameBuffer(name), text,
                         freeFlashFromDeviceInfo(freeFlashBytes)};
}

FirmwareVersions getFirmwareVersions(BrickHandle brick) {
    uint8_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(brick, &protocolMajor, &protocolMinor, &firmwareMajor, &firmwareMinor,
                                       &status);
    if (status != 0) return FirmwareVersions{clampStatus(status)};
    return FirmwareVersions{0, protocolMajor, protocolMinor, firmwareMajor, firmwareMinor};
}

int32_t renameBrick(BrickHandle brick, const std::string& newName) {
    // c_str() is read up to its first zero byte, so a name holding one would arrive cut short.
    if (newName.size() > kBrickNameMaxBytes || linkdetail::holdsZeroByte(newName)) return -1;
    int32_t status = 0;
    nFANTOM100_iNXT_setName(brick, newName.c_str(), &status);
    return linkdetail::valueOrStatus(1, status);
}

int32_t getFileSize(FileSearchHandle search) {
    int32_t status = 0;
    const uint32_t sizeBytes = nFANTOM100_iFileIterator_getSize(search, &status);
    return linkdetail::valueOrStatus(static_cast<int32_t>(sizeBytes), status);
}
