// SPDX-License-Identifier: GPL-3.0-or-later
// The brick information queries: name and free flash from GET DEVICE INFO (a figure that cannot
// be one read as a full flash), the version text from GET FIRMWARE VERSION.
#include "link_info.h"

#include "detail/link_text.h"
#include "link_connection.h"
#include "nxt_driver.h"

namespace {

struct DeviceInfo {
    int32_t status = 0;
    linkdetail::NameBuffer name = {};
    uint32_t freeFlashBytes = 0;
};

void readDeviceInfo(BrickHandle brick, DeviceInfo& info) {
    uint8_t btAddress[8] = {};
    uint8_t signalStrength[4] = {};
    nFANTOM100_iNXT_getDeviceInfo(brick, info.name, btAddress, signalStrength, &info.freeFlashBytes,
                                  &info.status);
}

}  // namespace

std::string getBrickName(BrickHandle brick) {
    DeviceInfo info;
    readDeviceInfo(brick, info);
    return info.status == 0 ? linkdetail::textFromNameBuffer(info.name) : linkdetail::statusText(info.status);
}

int32_t freeFlashFromDeviceInfo(uint32_t reportedBytes) {
    return reportedBytes > kBrickFileSpaceBytes ? 0 : static_cast<int32_t>(reportedBytes);
}

int32_t getFreeFlash(BrickHandle brick) {
    DeviceInfo info;
    readDeviceInfo(brick, info);
    return info.status == 0 ? freeFlashFromDeviceInfo(info.freeFlashBytes) : clampStatus(info.status);
}

std::string getVersionText(BrickHandle brick) {
    uint8_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(brick, &protocolMajor, &protocolMinor, &firmwareMajor, &firmwareMinor,
                                       &status);
    if (status != 0) return linkdetail::statusText(status);
    // The fixed zeros are the way the program has always shown versions ("01.1240 / 01.028").
    return "0" + std::to_string(protocolMajor) + "." + std::to_string(protocolMinor) + "0" + " / " + "0" +
           std::to_string(firmwareMajor) + "." + "0" + std::to_string(firmwareMinor);
}
