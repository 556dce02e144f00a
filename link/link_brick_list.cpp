// SPDX-License-Identifier: GPL-3.0-or-later
// The brick list and connecting to one of its entries.
#include "link_brick_list.h"

#include <algorithm>

#include "link_brick_details.h"
#include "link_passkey.h"
#include "link_resource_name.h"
#include "nxt_driver.h"

namespace {

// Paired bricks are listed at once; this short window is only for the search to complete.
constexpr int32_t kPairedSearchMs = 200;

uint32_t currentFlags(int32_t brickSearch) {
    int32_t status = 0;
    const uint32_t flags = nFANTOM100_iNXTIterator_getFlags(brickSearch, &status);
    return status == 0 ? flags : 0;
}

BrickEntry entryOf(const std::string& resourceName, uint32_t flags) {
    const ResourceParts parts = parseResourceName(resourceName);
    BrickEntry entry;
    entry.resourceName = resourceName;
    entry.attachment = parts.attachment;
    entry.address = parts.address;
    entry.name = parts.alias;
    entry.paired = (flags & NXT_RESOURCE_PAIRED) != 0;
    entry.simulated = parts.simulated;
    entry.firmwareUpdate = parts.firmwareUpdate;
    return entry;
}

// Opens a brick with no pairing and no question: for reading it, and for bricks not on
// Bluetooth.
ConnectOutcome openListed(const std::string& resourceName, bool bluetooth, bool* wasOpen) {
    const std::string wanted = parseResourceName(resourceName).identity;
    const int32_t search = createBrickSearch(bluetooth ? 1 : 0, bluetooth ? kPairedSearchMs : 0);
    if (search <= 0) return linkdetail::connectOutcome(0, search < 0 ? search : NXT_ERR_NO_BRICK_FOUND);
    while (parseResourceName(getResourceName(search)).identity != wanted) {
        if (nextBrick(search) == 0) {
            closeBrickSearch(search);
            return linkdetail::connectOutcome(0, NXT_ERR_NO_BRICK_FOUND);
        }
    }
    if (wasOpen) *wasOpen = (currentFlags(search) & NXT_RESOURCE_OPEN) != 0;
    const ConnectOutcome outcome = linkdetail::openCurrentBrick(search);
    closeBrickSearch(search);
    return outcome;
}

}  // namespace

std::vector<BrickEntry> listBricks(const BrickListRequest& request) {
    std::vector<BrickEntry> entries;
    const int32_t search =
        createBrickSearch(request.bluetooth ? 1 : 0, request.bluetooth ? request.bluetoothSearchMs : 0);
    if (search <= 0) return entries;
    do {
        entries.push_back(entryOf(getResourceName(search), currentFlags(search)));
    } while (nextBrick(search) != 0);
    closeBrickSearch(search);
    // By attachment, USB first and Bluetooth last, each in the driver's order: the driver lists
    // the simulated bricks after the real ones, by socket name.
    const auto rank = [](const BrickEntry& entry) {
        return entry.attachment == "USB" ? 0 : entry.attachment == "BTH" ? 2 : 1;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&rank](const BrickEntry& a, const BrickEntry& b) { return rank(a) < rank(b); });
    int usbCount = 0;
    for (BrickEntry& entry : entries) {
        if (entry.attachment == "USB") entry.attachment += std::to_string(++usbCount);
        if (request.readFromBricks) readEntryFromBrick(entry);
    }
    return entries;
}

void readEntryFromBrick(BrickEntry& entry) {
    if (entry.attachment == "BTH" || entry.firmwareUpdate) return;
    bool wasOpen = false;
    const ConnectOutcome opened = openListed(entry.resourceName, false, &wasOpen);
    entry.busy = opened.failure == NXT_ERR_DEVICE_BUSY;
    if (opened.brick <= 0) return;
    const DeviceDetails device = getDeviceDetails(opened.brick);
    if (device.status == 0) {
        entry.name = device.name;
        entry.address = device.address;
    }
    // Let go of it again, so that the brick a caller then opens is the only one held; a
    // connection this process had before (the window's brick) is shared, and stays.
    if (!wasOpen) disconnectBrick(opened.brick);
}

ConnectOutcome connectEntry(const BrickEntry& entry, const PasskeyQuestion& askPasskey) {
    const bool bluetooth = parseResourceName(entry.resourceName).selector == -1;
    std::string passkey;
    if (bluetooth) {
        passkey = bluetoothPasskey();
        if (askPasskey && !entry.paired) {
            const std::optional<std::string> chosen = askPasskey(entry, passkey);
            if (!chosen) return linkdetail::connectOutcome(0, NXT_ERR_BT_AUTH_CANCELED);
            passkey = *chosen;
        }
        if (const LinkStatus paired = linkdetail::pairBrick(entry.resourceName, passkey); paired != 0)
            return linkdetail::connectOutcome(0, paired);
    }
    return openListed(entry.resourceName, bluetooth, nullptr);
}

ConnectOutcome connectResourceName(const std::string& resourceName) {
    BrickEntry entry;
    entry.resourceName = resourceName;
    return connectEntry(entry);
}
